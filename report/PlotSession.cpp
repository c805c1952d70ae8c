/*
 * Drives PLplot for one picture at a time, and supplies the path, size and text helpers that
 * pictures and pages use. The constructor checks the driver and creates a scratch file. It then
 * points sOpen at itself, installs the exit and abort handlers and opens a stream of its own.
 * Drawing code calls PLplot and then Check. Finish ends the stream and renames the scratch file
 * onto the path. Close, run by the destructor or by a failing constructor, undoes whatever of this
 * was done.
 */
#include "report/PlotSession.h"

#include <plplot.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "report/PlotStyle.h"

namespace xrayutils {

// The session whose handlers are installed. The static OnAbort reaches the session's error text
// only through this pointer.
PlotSession* PlotSession::sOpen = nullptr;

namespace {

const char* DeviceOf(PictureFormat format) {
    switch (format) {
        case PictureFormat::kSvg:
            return "svg";
        case PictureFormat::kPng:
            return "pngcairo";
        case PictureFormat::kPdf:
            return "pdfcairo";
    }
    return "";
}

// PLplot asks on the terminal for a device it does not know, so ask it first.
bool DeviceInstalled(const char* device) {
    // count tells plgDevs how many entries the arrays hold and comes back as the number filled.
    // The zeroed arrays also give the loop a null name to stop at.
    const char* menu[256] = {};
    const char* names[256] = {};
    const char** menuList = menu;
    const char** nameList = names;
    int count = 256;
    plgDevs(&menuList, &nameList, &count);
    for (int k = 0; k < count && names[k] != nullptr; ++k)
        if (std::string(names[k]) == device)
            return true;
    return false;
}

// Appends the UTF-8 of a code point below 0x800.
void AppendTwoByte(std::string& out, unsigned code) {
    // Example: 0xE9 gives the bytes 0xC3 0xA9.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
}

// The length of the well-formed UTF-8 sequence at text[k] (1 to 4), or 0 when the bytes
// there do not form one (overlong forms and surrogates included).
size_t Utf8SequenceAt(const std::string& text, size_t k) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(k);
    size_t length = 0;
    unsigned lowest = 0;
    // Lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF are rejected here, since they can only start overlong
    // or out-of-range sequences.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (k + length > text.size())
        return 0;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    unsigned code = lead & (0x3F >> (length - 1));
    for (size_t i = 1; i < length; ++i) {
        if ((byte(k + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(k + i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Examples that return 0: E0 80 80 decodes to 0, below 0x800, so it is overlong; ED A0 80
    // gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    return code < lowest || surrogate || code > 0x10FFFF ? 0 : length;
}

}  // namespace

std::optional<PictureFormat> PictureFormatOf(const std::string& path) {
    // Only the last extension counts: photo.SVG gives kSvg, while photo.svg.bak and a name without
    // an extension give none.
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".svg")
        return PictureFormat::kSvg;
    if (extension == ".png")
        return PictureFormat::kPng;
    if (extension == ".pdf")
        return PictureFormat::kPdf;
    return std::nullopt;
}

std::string ScratchPathFor(const std::string& path) {
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".part-%08x", static_cast<unsigned>(random()));
    return path + suffix;
}

PictureSize ParsePictureSize(const std::string& text) {
    const size_t x = text.find_first_of("xX");
    const auto side = [&](const std::string& digits) {
        // The six-digit limit keeps stoi inside int before the range check. Signs, spaces and
        // decimals fail the digit test. Example: 800x600 gives {800, 600}. 800x600x2 fails on its
        // height 600x2, and x600 fails on its empty width.
        if (digits.empty() || digits.size() > 6 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            throw std::invalid_argument("the size must be WIDTHxHEIGHT in whole pixels, not " +
                                        text);
        const int value = std::stoi(digits);
        if (value < kSmallestPictureSide || value > kLargestPictureSide)
            throw std::invalid_argument("each side of the size must be " +
                                        std::to_string(kSmallestPictureSide) + " to " +
                                        std::to_string(kLargestPictureSide) + ", not " + digits);
        return value;
    };
    if (x == std::string::npos)
        throw std::invalid_argument("the size must be WIDTHxHEIGHT in whole pixels, not " + text);
    return PictureSize{side(text.substr(0, x)), side(text.substr(x + 1))};
}

std::string CleanText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        if (c < 0x80) {
            // Tab, newline, the other ASCII controls and DEL are dropped, not replaced by spaces.
            if (c >= 0x20 && c != 0x7F)
                out += static_cast<char>(c);
            ++k;
        } else if (const size_t length = Utf8SequenceAt(text, k)) {
            out.append(text, k, length);
            k += length;
        } else {
            if (c >= 0xA0)  // Latin-1's C1 controls, 0x80 to 0x9F, are left out
                AppendTwoByte(out, c);
            ++k;
        }
    }
    return out;
}

// Example: 5#1 becomes 5##1.
std::string PlotText(const std::string& text) {
    std::string out;
    for (const char c : CleanText(text)) {
        out += c;
        if (c == '#')
            out += '#';
    }
    return out;
}

PlotSession::PlotSession(const std::string& path, PictureFormat format, PictureSize size)
    : fPath(path), fScratch(ScratchPathFor(path)), fSize(size) {
    // Checked before anything is touched, so a second session throws without disturbing the open
    // one's handlers or stream.
    if (sOpen != nullptr)
        throw std::logic_error("a PLplot picture is already open");
    const char* device = DeviceOf(format);
    if (!DeviceInstalled(device))
        throw PlotError(std::string("the PLplot driver ") + device +
                        " is not installed (Debian: plplot-driver-cairo)");
    // Creating the empty scratch file shows the folder is writable before PLplot starts. From here
    // on, a failure leads to Close, which deletes the file.
    if (!std::ofstream(fScratch, std::ios::binary))
        throw PlotError("cannot write " + path);
    // Set before the handlers go in, so OnAbort finds this session, and before the try, so Close
    // clears it on failure.
    sOpen = this;
    try {
        plsexit(OnExit);
        plsabort(OnAbort);
        PLINT stream = 0;
        plmkstrm(&stream);
        // fStream stays -1 until the stream exists; Close reads that as no stream to end.
        fStream = stream;
        plsError(&fErrorCode, fErrorText);
        plsdev(device);
        plsfnam(fScratch.c_str());
        // Page size, colour map and device are set before plinit. SetTextHeight reads the page
        // size, so it comes after plinit and pladv.
        plspage(0, 0, size.width, size.height, 0, 0);
        SetPlotColours();
        plinit();
        Check();
        pladv(0);
        SetTextHeight(*this);
        Check();
    } catch (...) {
        // A constructor that throws gets no destructor call, so Close runs here to end the stream,
        // remove the handlers and delete the scratch file.
        Close();
        throw;
    }
}

PlotSession::~PlotSession() {
    Close();
}

void PlotSession::Close() {
    // fEnded keeps plend1 from running twice, after Finish or a second Close. plsstrm selects this
    // session's stream first because plend1 ends the current one.
    if (!fEnded && fStream >= 0) {
        fEnded = true;
        try {
            plsstrm(fStream);
            plend1();
        } catch (const PlotError&) {
            // The picture is abandoned anyway; its scratch file goes below.
        }
    }
    // Only the session that installed the handlers removes them.
    if (sOpen == this) {
        plsexit(nullptr);
        plsabort(nullptr);
        sOpen = nullptr;
    }
    // After a successful Finish the scratch file has already become the picture, so nothing is
    // removed.
    if (!fFinished) {
        std::error_code ignored;
        std::filesystem::remove(fScratch, ignored);
    }
}

void PlotSession::OnAbort(const char* message) {
    // A later abort leaves the first message in place; a null or empty message becomes PLplot
    // failed.
    if (sOpen != nullptr && sOpen->fError.empty())
        sOpen->fError = message != nullptr && *message != '\0' ? message : "PLplot failed";
}

// PLplot ends the process once this returns, so it never returns: the exception leaves
// through PLplot's frames, which carry unwind tables on every platform the pictures build on.
int PlotSession::OnExit(const char* message) {
    throw PlotError(std::string("PLplot: ") +
                    (message != nullptr && *message != '\0' ? message : "failed"));
}

void PlotSession::Check() const {
    // fError is never cleared, so every later Check throws again.
    if (!fError.empty())
        throw PlotError("PLplot: " + fError);
}

void PlotSession::Finish() {
    // Checked before ending, so a picture with an abandoned step is never moved onto the path.
    Check();
    // Set before plend1, so that if plend1 throws through OnExit, Close does not end the stream a
    // second time.
    fEnded = true;
    plsstrm(fStream);
    plend1();
    // Checked again because plend1 can itself report an abandoned operation.
    Check();
    std::error_code error;
    std::filesystem::rename(fScratch, fPath, error);
    // On a failed rename fFinished stays false, and Close deletes the scratch file, so any older
    // file at the path stays as it was.
    if (error)
        throw PlotError("cannot write " + fPath + ": " + error.message());
    fFinished = true;
}

double PlotSession::PageWidthMm() const {
    PLFLT xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    // plgspa gives the page's corners in millimetres, so the difference is the page's extent in
    // millimetres.
    plgspa(&xmin, &xmax, &ymin, &ymax);
    return xmax - xmin;
}

double PlotSession::PageHeightMm() const {
    PLFLT xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    plgspa(&xmin, &xmax, &ymin, &ymax);
    return ymax - ymin;
}

}  // namespace xrayutils
