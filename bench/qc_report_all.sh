#!/usr/bin/env bash
# How long `xrayutils qc report --all` takes on a facility's history: DETECTORS detectors
# (default 10) of ENTRIES weekly 1000 s NiOx spectra each (default 100), simulated with
# `simulate-niox`, recorded with `qc add --thickness 50`, limits from the first 8 weeks, a
# service event on each. Every other detector's window gathers ice after the baseline and
# every third's resolution steps up in its last ten weeks, so the page has verdicts, trends,
# forecasts and charts to draw. Prints the wall time of RUNS reports (default 5) in
# milliseconds and their median. Run after a build:
#
#   bench/qc_report_all.sh [DETECTORS] [ENTRIES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/default/bin/xrayutils
detectors=${1:-10}
entries=${2:-100}
runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
qc() { "$bin" qc --db "$work/qc.sqlite" "$@"; }

for d in $(seq 1 "$detectors"); do
    files=()
    for w in $(seq 1 "$entries"); do
        day=$(date -d "today - $((7 * (entries - w))) days" +%F)
        ice=0
        if ((d % 2 == 0 && w > 8)); then ice=$(((w - 8) / 2)); fi
        resolution=130
        if ((d % 3 == 0 && w > entries - 10)); then resolution=134; fi
        "$bin" simulate-niox --doublets --live-time 1000 --state $((1000 * d + w)) --ice "$ice" \
            --resolution "$resolution" --acquired "${day}T09:00" -o "$work/d$d-w$w.msa" >/dev/null
        files+=("$work/d$d-w$w.msa")
    done
    qc add --detector "EDS-$d" --thickness 50 "${files[@]}" >/dev/null
    qc limits --detector "EDS-$d" --baseline 8 >/dev/null
    qc event --detector "EDS-$d" --at "$(date -d "today - 100 days" +%F)" \
        --note "detector warmed up" >/dev/null
    rm -f "$work"/d"$d"-w*.msa
done

times=()
for r in $(seq 1 "$runs"); do
    start=$(date +%s%N)
    qc report --all -o "$work/all.html" >/dev/null
    times+=($((($(date +%s%N) - start) / 1000000)))
done
size=$(stat -c %s "$work/all.html")
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
echo "qc report --all of $detectors detectors x $entries entries: ${times[*]} ms;" \
    "median $median ms; page $((size / 1024)) KiB"
