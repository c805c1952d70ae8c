#!/usr/bin/env bash
# Renders the HTML reports with headless Chromium, as a reader's browser shows and prints
# them, and checks the result (check_rendered_page.py): `xrayutils report` on the bundled
# samples, `xrayutils qc report` of a detector of a QC history recorded from simulated weekly
# spectra, and `xrayutils qc report --all` of its three detectors. It also draws the README's
# pictures into build/browser: control-chart.png (a resolution that drifts), ice-chart.png
# (ice with its trend and forecast) and qc-all-top.png (the top of the page of all
# detectors). Run by `make check-browser` after a build.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=build/default/bin
out=$PWD/build/browser
rm -rf "$out"
mkdir -p "$out"

"$bin/xrayutils" report examples/NiOx-sample.msa examples/NiOx-sample-ice-carbon.msa \
    --thickness 50 -o "$out/report.html"
qc() { "$bin/xrayutils" qc --db "$out/qc.sqlite" "$@"; }
# $1 detector, $2 weeks, $3 days between the latest week and today, then for week w (from 1)
# $4 its resolution and $5 its ice as arithmetic on w; the rest: `qc add` options.
record() {
    local detector=$1 weeks=$2 ago=$3 resolution=$4 ice=$5 files=() w day
    shift 5
    for w in $(seq 1 "$weeks"); do
        day=$(date -d "today - $ago days - $((7 * (weeks - w))) days" +%F)
        "$bin/xrayutils" simulate-niox --doublets --live-time 1000 --state $((w + 100 * weeks)) \
            --resolution $((resolution)) --ice $((ice)) --acquired "${day}T09:00" \
            -o "$out/$detector-week$w.msa" >/dev/null
        files+=("$out/$detector-week$w.msa")
    done
    qc add --detector "$detector" "$@" "${files[@]}" >/dev/null
}
# EDS-1: twelve weeks whose resolution drifts in the last four (its resolution chart is the
# README's picture), a warm-up in week 7, ice growing slowly.
record EDS-1 12 1 'w <= 8 ? 130 : 130 + 2 * (w - 8)' 'w / 2' --thickness 50 --note "weekly NiOx test"
qc cull 3 >/dev/null
qc limits --detector EDS-1 --baseline 6 >/dev/null
qc event --detector EDS-1 --at "$(date -d "today - 36 days" +%F)" --note "detector warmed up" \
    >/dev/null
# EDS-2: twenty weeks, ice growing by about 5 nm per 30 days after a baseline of eight (its
# ice chart, with the trend and forecast, is the README's picture).
record EDS-2 20 3 130 'w <= 8 ? 0 : (w - 8) * 7 * 5 / 30' --thickness 50
qc limits --detector EDS-2 --baseline 8 >/dev/null
# SEM-3: stable, but its latest spectrum is seven weeks old.
record SEM-3 10 49 130 0
qc limits --detector SEM-3 --baseline 6 >/dev/null
qc report --detector EDS-1 -o "$out/qc-report.html" >/dev/null
qc report --all -o "$out/qc-all.html" >/dev/null
qc chart --detector EDS-1 --quantity detector_resolution.fwhm_mn_ka_ev -o "$out/control-chart.png" \
    >/dev/null
qc chart --detector EDS-2 --quantity contamination.ice_nm -o "$out/ice-chart.png" >/dev/null

# $1: page name; the rest: chromium's output option.
render() {
    local page=$1 profile
    shift
    profile=$(mktemp -d "$out/profile.XXXXXX")
    timeout 180 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --hide-scrollbars --user-data-dir="$profile" "$@" "file://$out/$page.html" \
        2>>"$out/chromium.log"
    rm -rf "$profile"
}

status=0
check() {
    local page=$1 pictures=$2
    shift 2
    render "$page" --window-size=1240,1754 --screenshot="$out/$page.png" >/dev/null
    render "$page" --dump-dom >"$out/$page.dom.html"
    render "$page" --no-pdf-header-footer --print-to-pdf="$out/$page.pdf" >/dev/null
    # How far the widest element reaches past the body's text width (the printed page's text
    # width, 184 mm) in a window as wide as A4 paper: a copy of the page, with a script the
    # page itself does not have, writes it into the dumped DOM.
    sed "s|</body>|<script src=\"file://$PWD/tests/browser/overflow.js\"></script></body>|" \
        "$out/$page.html" >"$out/$page.width.html"
    render "$page.width" --window-size=794,1123 --dump-dom >"$out/$page.width.dom.html"
    echo "$page.html:"
    python3 tests/browser/check_rendered_page.py --png "$out/$page.png" \
        --dom "$out/$page.dom.html" --pdf "$out/$page.pdf" --pictures "$pictures" \
        --width-dom "$out/$page.width.dom.html" "$@" || status=1
}

check report 2 --heading "NiOx detector test report" --heading "NiOx-sample" \
    --heading "NiOx-sample-ice-carbon" --heading "Results" --heading "Spectrum and Ni Kα fit"
check qc-report 9 --heading "Detector QC report: EDS-1" --heading "Quantities" \
    --heading "Contamination reference" --heading "Service events" --heading "Control charts" \
    --heading "Entries"
check qc-all 2 --heading "Detector QC: all detectors" --heading "EDS-1" --heading "EDS-2" \
    --heading "SEM-3" --heading "Quantities" --heading "Service events"
# The top of the page of all detectors, as the README shows it.
render qc-all --window-size=1240,1100 --screenshot="$out/qc-all-top.png" >/dev/null
exit $status
