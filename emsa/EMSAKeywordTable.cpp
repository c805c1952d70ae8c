// The keyword table: which header keyword sets which member of EMSASpectrum, how its
// value text is read and which unit conversion applies.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "emsa/EMSASpectrum.h"
#include "emsa/NumberScanner.h"

namespace xray {

namespace {

// Each char is passed to toupper through unsigned char, because a negative char value would be
// undefined behaviour for toupper.
std::string UpperCase(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// A choice value matches only when the whole upper-cased text equals one of the names;
// no match gives 0.
template <typename Enum>
struct ChoiceName {
    std::string_view name;
    Enum value;
};

// Scans the names in order and returns the first match. Every name must already be upper case,
// because it is compared with the upper-cased value: "image" matches "IMAGE", but " IMAGE" with a
// leading space matches nothing. Each Enum used here needs a None member.
template <typename Enum, size_t N>
Enum ReadChoice(std::string_view value, const ChoiceName<Enum> (&names)[N]) {
    const std::string upper = UpperCase(value);
    for (const ChoiceName<Enum>& n : names) {
        if (upper == n.name)
            return n.value;
    }
    return Enum::None;
}

constexpr ChoiceName<SignalType> kSignalTypes[] = {
    {"EDS", SignalType::EDS}, {"ELS", SignalType::ELS}, {"CLS", SignalType::CLS}};

// "IMAG" is a second spelling that gives the same OperMode::IMAGE.
constexpr ChoiceName<OperMode> kOperModes[] = {{"IMAGE", OperMode::IMAGE},
                                               {"IMAG", OperMode::IMAGE},
                                               {"DIFFR", OperMode::DIFFR},
                                               {"SCIMG", OperMode::SCIMG},
                                               {"SCDIF", OperMode::SCDIF}};

constexpr ChoiceName<ElsDetector> kElsDetectors[] = {{"PARALL", ElsDetector::PARALL},
                                                     {"SERIAL", ElsDetector::SERIAL}};

// "SILI" maps to EdsDetector::SIUTW, so such a file reads back as SIUTW.
constexpr ChoiceName<EdsDetector> kEdsDetectors[] = {
    {"SIBEW", EdsDetector::SIBEW}, {"SIUTW", EdsDetector::SIUTW}, {"SILI", EdsDetector::SIUTW},
    {"SIWLS", EdsDetector::SIWLS}, {"GEBEW", EdsDetector::GEBEW}, {"GEUTW", EdsDetector::GEUTW},
    {"GEWLS", EdsDetector::GEWLS}};

// Reals stored as written, in the file's unit.
struct RealMember {
    std::string_view keyword;
    double EMSASpectrum::*member;
};

// A keyword listed here counts as read only when ReadDouble accepts its value.
constexpr RealMember kRealMembers[] = {
    {"XPERCHAN", &EMSASpectrum::xperchan},     {"OFFSET", &EMSASpectrum::offset},
    {"BEAMDIAM", &EMSASpectrum::beamdiam},     {"MAGCAM", &EMSASpectrum::magcam},
    {"CONVANGLE", &EMSASpectrum::convangle},   {"THICKNESS", &EMSASpectrum::thickness},
    {"XTILTSTGE", &EMSASpectrum::xtiltstge},   {"YTILTSTGE", &EMSASpectrum::ytiltstge},
    {"XPOSITION", &EMSASpectrum::xposition},   {"YPOSITION", &EMSASpectrum::yposition},
    {"ZPOSITION", &EMSASpectrum::zposition},   {"COLLANGLE", &EMSASpectrum::collangle},
    {"ELEVANGLE", &EMSASpectrum::elevangle},   {"AZIMANGLE", &EMSASpectrum::azimangle},
    {"SOLIDANGLE", &EMSASpectrum::solidangle}, {"LIVETIME", &EMSASpectrum::livetime},
    {"REALTIME", &EMSASpectrum::realtime},     {"TDEADLYR", &EMSASpectrum::tdeadlyr},
    {"TACTLYR", &EMSASpectrum::tactlyr},       {"TAUWIND", &EMSASpectrum::tauwind},
    {"TBEWIND", &EMSASpectrum::tbewind},       {"TALWIND", &EMSASpectrum::talwind},
    {"TPYWIND", &EMSASpectrum::tpywind},       {"TBNWIND", &EMSASpectrum::tbnwind},
    {"TDIWIND", &EMSASpectrum::tdiwind},       {"THCWIND", &EMSASpectrum::thcwind}};

struct TextMember {
    std::string_view keyword;
    std::string EMSASpectrum::*member;
};

// Text values are stored as written and always count as read, even when empty.
constexpr TextMember kTextMembers[] = {{"TITLE", &EMSASpectrum::title},
                                       {"OWNER", &EMSASpectrum::owner},
                                       {"XUNITS", &EMSASpectrum::xunits},
                                       {"XLABEL", &EMSASpectrum::xlabel},
                                       {"YLABEL", &EMSASpectrum::ylabel}};

// CHOFFSET 0 stands for "work it out from OFFSET and XPERCHAN read so far". Without a
// channel width, or when the ratio is no channel number at all, it stays 0.
int32_t ZeroEnergyChannel(const EMSASpectrum& s) {
    // A channel width of zero would divide by zero, so no channel is worked out.
    if (s.xperchan == 0.0)
        return 0;
    // For example, OFFSET -200 and XPERCHAN 10 give channel 20, and OFFSET 205 with XPERCHAN 10
    // gives -20.5, which the cast truncates toward zero to -20.
    const double channel = (0.0 - s.offset) / s.xperchan;
    // The negated form also rejects NaN and infinities, because every comparison with NaN is
    // false; only values that fit int32_t reach the cast.
    if (!(channel > -2147483649.0 && channel < 2147483648.0))
        return 0;
    return static_cast<int32_t>(channel);
}

bool ApplyChannelOffset(EMSASpectrum& s, std::string_view value) {
    int32_t channel = 0;
    if (!ReadInt(value, channel))
        return false;
    // A nonzero CHOFFSET is stored as given. Because zero is worked out from OFFSET and XPERCHAN,
    // the result depends on whether those lines came earlier in the header.
    s.choffset = channel != 0 ? channel : ZeroEnergyChannel(s);
    return true;
}

// Result in kV; the unit is case-insensitive here (mv means MV).
bool ApplyBeamVoltage(EMSASpectrum& s, std::string_view unit, std::string_view value) {
    double kv = 0.0;
    if (!ReadDouble(value, kv))
        return false;
    const std::string upper = UpperCase(unit);
    // For example, 200000 with unit V gives 200 kV and 0.3 with unit mv gives 300 kV. A kV unit,
    // or any other text, keeps the value as written.
    if (upper == "V")
        kv /= 1000.0;
    if (upper == "MV")
        kv *= 1000.0;
    s.beamkv = kv;
    return true;
}

// Result in uA; the unit is compared as written.
bool ApplyEmission(EMSASpectrum& s, std::string_view unit, std::string_view value) {
    double ua = 0.0;
    if (!ReadDouble(value, ua))
        return false;
    // Only the exact spellings "nA" and "mA" convert. For example, 1500 nA gives 1.5 uA, while
    // "NA" keeps 1500.
    if (unit == "nA")
        ua /= 1000.0;
    if (unit == "mA")
        ua *= 1000.0;
    s.emission = ua;
    return true;
}

// Result in nA; the unit is compared as written.
bool ApplyProbeCurrent(EMSASpectrum& s, std::string_view unit, std::string_view value) {
    double na = 0.0;
    if (!ReadDouble(value, na))
        return false;
    // Only "uA" converts, for example 0.5 uA gives 500 nA. Any other unit, "mA" included, keeps
    // the value as written.
    if (unit == "uA")
        na *= 1000.0;
    s.probecur = na;
    return true;
}

// DWELLTIME belongs to a serial spectrometer, INTEGTIME to a parallel one; which one the
// file has must already be known from an earlier ELSDET line.
bool ApplyDwellTime(EMSASpectrum& s, std::string_view value, ElsDetector needed) {
    // Both keywords store into dwelltime. With a different or absent ELSDET, the short-circuit
    // skips ReadDouble and the keyword does not count as read.
    return s.elsdet == needed && ReadDouble(value, s.dwelltime);
}

// Keywords with a rule of their own; each says whether it read a value.
using Rule = bool (*)(EMSASpectrum&, std::string_view unit, std::string_view value);

struct SpecialKeyword {
    std::string_view keyword;
    Rule apply;
};

template <typename Enum, size_t N>
bool ApplyChoice(Enum& member, std::string_view value, const ChoiceName<Enum> (&names)[N]) {
    // A value that matches no name sets the member to None, replacing anything an earlier line
    // set.
    member = ReadChoice(value, names);
    return member != Enum::None;
}

// COMMENT appends every occurrence and YUNITS always stores "Counts" whatever its value; both
// always count as read. Any DATATYPE other than XY, in any case, sets xy to false. SIGNALTYPE
// keeps its raw text even when the choice is unknown.
const SpecialKeyword kSpecialKeywords[] = {
    {"COMMENT", [](EMSASpectrum& s, auto, auto v) { return s.comments.emplace_back(v), true; }},
    {"YUNITS", [](EMSASpectrum& s, auto, auto) { return s.yunits = "Counts", true; }},
    {"DATE", [](EMSASpectrum& s, auto, auto v) { return ParseDate(v, s.acquired); }},
    {"TIME", [](EMSASpectrum& s, auto, auto v) { return ParseTime(v, s.acquired); }},
    {"NPOINTS", [](EMSASpectrum& s, auto, auto v) { return ReadInt(v, s.npoints); }},
    {"NCOLUMNS", [](EMSASpectrum& s, auto, auto v) { return ReadInt(v, s.ncolumns); }},
    {"CHOFFSET", [](EMSASpectrum& s, auto, auto v) { return ApplyChannelOffset(s, v); }},
    {"DATATYPE", [](EMSASpectrum& s, auto, auto v) { return s.xy = UpperCase(v) == "XY", true; }},
    {"SIGNALTYPE",
     [](EMSASpectrum& s, auto, auto v) {
         s.signaltypeText = std::string(v);
         return ApplyChoice(s.signaltype, v, kSignalTypes);
     }},
    {"OPERMODE",
     [](EMSASpectrum& s, auto, auto v) { return ApplyChoice(s.opermode, v, kOperModes); }},
    {"ELSDET",
     [](EMSASpectrum& s, auto, auto v) { return ApplyChoice(s.elsdet, v, kElsDetectors); }},
    {"EDSDET",
     [](EMSASpectrum& s, auto, auto v) { return ApplyChoice(s.edsdet, v, kEdsDetectors); }},
    {"BEAMKV", ApplyBeamVoltage},
    {"EMISSION", ApplyEmission},
    {"PROBECUR", ApplyProbeCurrent},
    {"DWELLTIME",
     [](EMSASpectrum& s, auto, auto v) { return ApplyDwellTime(s, v, ElsDetector::SERIAL); }},
    {"INTEGTIME",
     [](EMSASpectrum& s, auto, auto v) { return ApplyDwellTime(s, v, ElsDetector::PARALL); }},
};

}  // namespace

// Looks the keyword up in the text, real and special tables, in that order; the comparison is
// exact and case-sensitive, and the first match ends the search. A keyword found in no table is
// ignored and is not added to keywordsRead.
void ApplyHeaderLine(EMSASpectrum& spectrum, std::string_view keyword, std::string_view unit,
                     std::string_view value) {
    for (const TextMember& t : kTextMembers) {
        if (keyword == t.keyword) {
            spectrum.*t.member = std::string(value);
            spectrum.keywordsRead.emplace(keyword);
            return;
        }
    }
    for (const RealMember& r : kRealMembers) {
        if (keyword == r.keyword) {
            if (ReadDouble(value, spectrum.*r.member))
                spectrum.keywordsRead.emplace(keyword);
            return;
        }
    }
    for (const SpecialKeyword& k : kSpecialKeywords) {
        if (keyword == k.keyword) {
            if (k.apply(spectrum, unit, value))
                spectrum.keywordsRead.emplace(keyword);
            return;
        }
    }
}

}  // namespace xray
