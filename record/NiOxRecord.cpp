/*
 * Builds the JSON record of one evaluated spectrum and flattens records into CSV rows. NiOxRecord
 * starts from the file and name, stops with "error" when reading failed, and otherwise adds the
 * spectrum block from the kHeaderNumbers table and the evaluation blocks of NiOxRecordBlocks()
 * through AddResults. RecordWithResults reuses the first keys of an earlier record with new
 * results. NiOxCsvColumns derives its columns from the same two tables, so every column matches a
 * key the record can hold, and NiOxCsvCells looks each column up in a record, leaving absent keys
 * empty. Every number passes through NumberOrNull, so the JSON never holds a NaN or an infinity.
 */
#include "record/NiOxRecord.h"

#include <cmath>

#include "niox/NiOxNumbers.h"
#include "record/IsoTime.h"

namespace xrayutils {

using namespace xray;

namespace {

// A header value the file carries, or null.
Json HeaderValue(const EMSASpectrum& record, const char* keyword, double value) {
    // A keyword the header did not carry gives null even though the field still holds a value, so
    // a missing header value is told apart from a real zero.
    return record.keywordsRead.count(keyword) != 0 ? NumberOrNull(value) : Json();
}

// ELS files keep their energies in eV.
double InKiloelectronvolts(const EMSASpectrum& record, double energy) {
    // Only ELS is converted: an ELS offset of 1500 eV becomes 1.5 keV, while any other signal type
    // passes through unchanged.
    return record.signaltype == SignalType::ELS ? energy / 1000 : energy;
}

// One row of the header table: the record key, the EMSA keyword whose presence decides null, and
// the function reading the value. The same table drives SpectrumBlock and the CSV columns.
struct HeaderNumber {
    const char* key;
    const char* keyword;
    double (*value)(const EMSASpectrum&);
};

// The file's header values the record gives, under "spectrum", before "acquired".
const HeaderNumber kHeaderNumbers[] = {
    {"offset_kev", "OFFSET",
     [](const EMSASpectrum& r) { return InKiloelectronvolts(r, r.offset); }},
    {"step_kev", "XPERCHAN",
     [](const EMSASpectrum& r) { return InKiloelectronvolts(r, r.xperchan); }},
    {"beam_kv", "BEAMKV", [](const EMSASpectrum& r) { return r.beamkv; }},
    {"live_time_s", "LIVETIME", [](const EMSASpectrum& r) { return r.livetime; }},
    {"real_time_s", "REALTIME", [](const EMSASpectrum& r) { return r.realtime; }},
    {"probe_current_na", "PROBECUR", [](const EMSASpectrum& r) { return r.probecur; }},
    {"x_tilt_deg", "XTILTSTGE", [](const EMSASpectrum& r) { return r.xtiltstge; }},
    {"y_tilt_deg", "YTILTSTGE", [](const EMSASpectrum& r) { return r.ytiltstge; }},
};

Json SpectrumBlock(const EMSASpectrum& r) {
    Json s;
    s["channels"] = r.npoints;
    // Json is ordered, so the spectrum keys come out in the table's order, with "channels" first
    // and "acquired" last.
    for (const HeaderNumber& n : kHeaderNumbers)
        s[n.key] = HeaderValue(r, n.keyword, n.value(r));
    s["acquired"] = AcquiredOf(r);
    return s;
}

Json ListJson(const NiOxList& list, const NiOxResults& r) {
    Json items = Json::array();
    for (const NiOxListItem& item : list.items(r)) {
        // Each item is an object that starts with its name under the list's own name key, followed
        // by its numbers in their order.
        Json j{{list.nameKey, item.name}};
        for (const auto& [key, value] : item.numbers)
            j[key] = NumberOrNull(value);
        items.push_back(std::move(j));
    }
    return items;
}

// Each block whose evaluation succeeded, with its numbers; the message of each that failed
// under its key in "errors"; nothing of one that was not selected.
void AddResults(Json& record, const NiOxResults& r) {
    // Starting from an empty object means "errors" is always written, as {} when nothing failed.
    Json errors = Json::object();
    for (const NiOxBlock& block : NiOxRecordBlocks()) {
        const BlockOutcome outcome = block.outcome(r);
        if (outcome.succeeded) {
            Json numbers = Json::object();
            for (const NiOxNumber& n : block.numbers)
                numbers[n.key] = NumberOrNull(n.value(r));
            for (const NiOxList& list : block.lists)
                numbers[list.key] = ListJson(list, r);
            record[block.key] = std::move(numbers);
        } else if (!outcome.error.empty()) {
            errors[block.key] = outcome.error;
        }
    }
    record["errors"] = std::move(errors);
}

// Quotes only fields that hold a comma, a quote, CR or LF, and doubles inner quotes: a"b,c becomes
// "a""b,c".
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Strings are written without their JSON quotes; numbers and lists are written through dump(), so
// they read as they do in the JSON.
std::string CellText(const Json& value) {
    if (value.is_null())
        return "";
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

// {"a": "x", "b": "y"} gives "a: x; b: y". Every message must be a string, because
// get<std::string> is used.
std::string ErrorsText(const Json& errors) {
    std::string text;
    for (const auto& [key, message] : errors.items())
        text += (text.empty() ? "" : "; ") + key + ": " + message.get<std::string>();
    return text;
}

}  // namespace

Json NumberOrNull(double value) {
    return std::isfinite(value) ? Json(value) : Json();
}

Json ValueWithErrors(double value, const SigmaErrors& errors) {
    Json j{{"value", NumberOrNull(value)}};
    // The three errors go in sigma order 1, 2, 3 under the names in kSigmaErrorKeys.
    for (int k = 0; k < 3; ++k)
        j[kSigmaErrorKeys[k]] = NumberOrNull(errors[k]);
    return j;
}

Json ContaminationJson(const Contamination& contamination) {
    Json j = Json::object();
    for (const ContaminationNumber& n : ContaminationNumbers())
        j[n.key] = ValueWithErrors(n.value(contamination), n.errors(contamination));
    return j;
}

std::vector<std::string> ContaminationCsvColumns(const std::string& prefix) {
    // The columns come from the JSON of a default Contamination, so they follow
    // ContaminationJson's keys without a separate list. ContaminationCsvCells walks the same keys,
    // so each cell lines up with its column.
    const Json layers = ContaminationJson(Contamination());
    std::vector<std::string> columns;
    for (const auto& [layer, numbers] : layers.items())
        for (const auto& [key, value] : numbers.items())
            columns.push_back(prefix + layer + "." + key);
    return columns;
}

std::vector<std::string> ContaminationCsvCells(const Json& contamination) {
    const Json layers = ContaminationJson(Contamination());
    std::vector<std::string> cells;
    for (const auto& [layer, numbers] : layers.items())
        for (const auto& [key, value] : numbers.items())
            cells.push_back(contamination.is_null() ? "" : CellText(contamination[layer][key]));
    return cells;
}

Json AcquiredOf(const EMSASpectrum& record) {
    // Both DATE and TIME must have been read; otherwise the acquired field holds whatever the
    // reader left there.
    const bool given =
        record.keywordsRead.count("DATE") != 0 && record.keywordsRead.count("TIME") != 0;
    if (!given || !IsCalendarTime(record.acquired))
        return Json();
    return IsoTimeText(record.acquired);
}

Json NiOxRecord(const SpectrumEvaluation& evaluation) {
    const ReadSpectrum& s = evaluation.spectrum;
    Json record{{"file", s.file}, {"name", s.name}};
    // An unreadable file gives only file, name and error: no spectrum block and no "errors".
    if (!s.readError.empty()) {
        record["error"] = s.readError;
        return record;
    }
    record["spectrum"] = SpectrumBlock(s.record);
    AddResults(record, evaluation.results);
    return record;
}

Json RecordWithResults(const Json& previous, const NiOxResults& results) {
    Json record = Json::object();
    // Keys absent from `previous` are left out. The "error" of an unreadable file is not carried
    // over.
    for (const char* key : {"file", "name", "spectrum"})
        if (previous.contains(key))
            record[key] = previous[key];
    AddResults(record, results);
    return record;
}

const std::vector<std::string>& NiOxCsvColumns() {
    // Built once, on the first call, and kept for the life of the program.
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> c = {"file", "name", "error", "spectrum.channels"};
        for (const HeaderNumber& n : kHeaderNumbers)
            c.push_back(std::string("spectrum.") + n.key);
        c.push_back("spectrum.acquired");
        for (const NiOxBlock& block : NiOxRecordBlocks()) {
            for (const NiOxNumber& n : block.numbers)
                c.push_back(block.key + "." + n.key);
            for (const NiOxList& list : block.lists)
                c.push_back(block.key + "." + list.key);  // the list as JSON text
        }
        c.push_back("errors");
        return c;
    }();
    return columns;
}

void WriteCsvRow(std::ostream& out, const std::vector<std::string>& cells) {
    for (size_t k = 0; k < cells.size(); ++k)
        out << (k == 0 ? "" : ",") << CsvField(cells[k]);
    out << "\n";
}

std::vector<std::string> NiOxCsvCells(const Json& record) {
    std::vector<std::string> cells;
    for (const std::string& column : NiOxCsvColumns()) {
        // Splits at the first dot: "energy_resolution.fwhm_mn_ka_ev" gives block
        // "energy_resolution" and key "fwhm_mn_ka_ev". "errors" has no dot and is tested first, so
        // it is joined into text rather than dumped as JSON.
        const size_t dot = column.find('.');
        if (column == "errors") {
            cells.push_back(record.contains("errors") ? ErrorsText(record["errors"]) : "");
        } else if (dot == std::string::npos) {
            cells.push_back(record.contains(column) ? CellText(record[column]) : "");
        } else {
            const std::string block = column.substr(0, dot);
            const std::string key = column.substr(dot + 1);
            const bool present = record.contains(block) && record[block].contains(key);
            cells.push_back(present ? CellText(record[block][key]) : "");
        }
    }
    return cells;
}

}  // namespace xrayutils
