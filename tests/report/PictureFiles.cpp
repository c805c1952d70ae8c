/*
 * Reads back the pictures and pages the program writes, so tests can check them. PNG and PDF sizes
 * come straight from header bytes. An SVG is parsed with libxml2 and walked recursively into one
 * SvgContent holding its filled areas, polylines and texts, with TextOf and PointsOf turning
 * attributes into numbers in SVG user units. OverlappingTexts works only on the texts ReadSvg
 * collected, estimating a box for each from its font size and anchor. ExternalReferences and
 * Occurrences are plain text searches over an HTML page and do not use the parser.
 */
#include "tests/report/PictureFiles.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

namespace testsupport {

namespace {

// Reads four bytes starting at `at`, most significant first, as the PNG header stores them. The
// caller has already checked that the bytes are there.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t k = 0; k < 4; ++k)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

// xmlGetProp returns a copy that must be freed with xmlFree, so the text is copied out first. A
// missing attribute and an empty one both come back as "".
std::string Attribute(xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr)
        return "";
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// Commas become spaces, so "0,0 10,5" and "0 0 10 5" both give (0,0),(10,5). A trailing odd number
// has no partner and is dropped.
std::vector<std::pair<double, double>> PointsOf(const std::string& points) {
    std::vector<std::pair<double, double>> out;
    std::string normalised = points;
    std::replace(normalised.begin(), normalised.end(), ',', ' ');
    std::istringstream in(normalised);
    double x = 0, y = 0;
    while (in >> x >> y)
        out.emplace_back(x, y);
    return out;
}

// A missing attribute counts as 0. Text that is not a number makes std::stod throw.
double NumberAttribute(xmlNode* node, const char* name) {
    const std::string value = Attribute(node, name);
    return value.empty() ? 0.0 : std::stod(value);
}

// PLplot places a text by a transform matrix(1 0 0 -1 e f) that turns the picture's upward y
// down again for the letters, and x and y attributes within it: the baseline starts at
// (e + x, f - y) in the picture's units.
SvgText TextOf(xmlNode* node, const char* characters) {
    SvgText text;
    text.characters = characters;
    text.fontSize = NumberAttribute(node, "font-size");
    static const std::regex kMatrix(R"(matrix\(([^)]*)\))");
    const std::string transform = Attribute(node, "transform");
    std::smatch match;
    // Without a matrix the identity stands, so x and baseline are the attributes themselves.
    double m[6] = {1, 0, 0, 1, 0, 0};
    if (std::regex_search(transform, match, kMatrix)) {
        std::istringstream in(match[1].str());
        for (double& v : m)
            in >> v;
    }
    const double x = NumberAttribute(node, "x"), y = NumberAttribute(node, "y");
    // This applies the affine matrix (a b c d e f) to (x, y). With matrix(1 0 0 -1 100 50), x=3
    // and y=4, the baseline starts at (103, 46).
    text.x = m[0] * x + m[2] * y + m[4];
    text.baseline = m[1] * x + m[3] * y + m[5];
    if (!Attribute(node, "text-anchor").empty())
        text.anchor = Attribute(node, "text-anchor");
    text.fill = Attribute(node, "fill");
    for (char& c : text.fill)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), that is, code points. A
// two-byte Greek letter after "K" gives 2 letters, not 3.
size_t Letters(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

struct Box {
    double left, right, bottom, top;
};

// With font size 10, "abc" is 15 wide. Anchored "middle" at x=100, it spans 92.5 to 107.5, and
// from baseline−2 to baseline+7.
Box BoxOf(const SvgText& t) {
    const double width = 0.5 * t.fontSize * static_cast<double>(Letters(t.characters));
    const double left = t.anchor == "end"      ? t.x - width
                        : t.anchor == "middle" ? t.x - width / 2
                                               : t.x;
    return Box{left, left + width, t.baseline - 0.2 * t.fontSize, t.baseline + 0.7 * t.fontSize};
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Walks one sibling list and recurses into each element's children. Texts are the exception: their
// characters come from xmlNodeGetContent as a whole, and the continue skips their children. A
// filled shape inside a clipPath is not taken as an area.
void Collect(xmlNode* node, SvgContent& content) {
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        const std::string name(reinterpret_cast<const char*>(node->name));
        // PLplot writes filled areas as polylines with a fill.
        const bool filled = (name == "polygon" || name == "polyline") &&
                            !Attribute(node, "fill").empty() && Attribute(node, "fill") != "none";
        const bool clipping =
            node->parent != nullptr &&
            std::string(reinterpret_cast<const char*>(node->parent->name)) == "clipPath";
        if (filled && !clipping) {
            const auto points = PointsOf(Attribute(node, "points"));
            SvgPolygon p;
            p.fill = Upper(Attribute(node, "fill"));
            const std::string opacity = Attribute(node, "fill-opacity");
            p.opacity = opacity.empty() ? 1.0 : std::stod(opacity);
            p.vertices = points.size();
            // The centre of the distinct vertices: closed outlines repeat the first.
            size_t distinct = points.size();
            if (distinct > 1 && points.front() == points.back())
                --distinct;
            for (size_t k = 0; k < distinct; ++k) {
                p.x += points[k].first / distinct;
                p.y += points[k].second / distinct;
            }
            content.polygons.push_back(p);
        } else if (name == "polyline") {
            SvgPolyline line;
            line.stroke = Upper(Attribute(node, "stroke"));
            for (const auto& point : PointsOf(Attribute(node, "points"))) {
                line.x.push_back(point.first);
                line.y.push_back(point.second);
            }
            content.polylines.push_back(line);
        } else if (name == "text") {
            xmlChar* text = xmlNodeGetContent(node);
            if (text != nullptr) {
                content.texts.push_back(TextOf(node, reinterpret_cast<const char*>(text)));
                // Each text is followed by a space, so SvgContent::text can be searched for a word
                // without it running into the next text.
                content.text += content.texts.back().characters + " ";
                xmlFree(text);
            }
            continue;
        }
        Collect(node->children, content);
    }
}

}  // namespace

// A path that cannot be opened gives an empty string, which the size readers below reject.
std::string ReadBinaryFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<Dimensions> PngDimensions(const std::string& bytes) {
    static const std::string kSignature("\x89PNG\r\n\x1a\n", 8);
    // 24 bytes are the 8-byte signature, the IHDR chunk's length and type (4+4), then width and
    // height of 4 bytes each at offsets 16 and 20.
    if (bytes.size() < 24 || bytes.compare(0, 8, kSignature) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    return Dimensions{static_cast<int>(BigEndian32(bytes, 16)),
                      static_cast<int>(BigEndian32(bytes, 20))};
}

std::optional<Dimensions> PdfMediaBox(const std::string& bytes) {
    if (bytes.compare(0, 5, "%PDF-") != 0)
        return std::nullopt;
    static const std::regex kBox(
        R"(/MediaBox\s*\[\s*([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s*\])");
    std::smatch match;
    if (!std::regex_search(bytes, match, kBox))
        return std::nullopt;
    // The size is x1−x0 by y1−y0, rounded. [0 0 595.28 841.89] gives 595 by 842. Only the first
    // /MediaBox in the bytes is read.
    return Dimensions{static_cast<int>(std::lround(std::stod(match[3]) - std::stod(match[1]))),
                      static_cast<int>(std::lround(std::stod(match[4]) - std::stod(match[2])))};
}

SvgContent ReadSvg(const std::string& svgText) {
    SvgContent content;
    // XML_PARSE_NONET keeps libxml2 from fetching anything from the network, such as the DTD a
    // PLplot SVG names. The other two flags stop it printing errors and warnings.
    xmlDoc* document =
        xmlReadMemory(svgText.data(), static_cast<int>(svgText.size()), "picture.svg", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr) {
        const xmlError* error = xmlGetLastError();
        content.error = error != nullptr && error->message != nullptr ? error->message : "?";
        return content;
    }
    xmlNode* root = xmlDocGetRootElement(document);
    // A parsed file whose root is not <svg> has its contents collected but is not well formed. The
    // walk starts at the root's children, so the root's own attributes are not read.
    content.wellFormed =
        root != nullptr && std::string(reinterpret_cast<const char*>(root->name)) == "svg";
    if (root != nullptr)
        Collect(root->children, content);
    xmlFreeDoc(document);
    return content;
}

std::vector<std::string> OverlappingTexts(const SvgContent& svg) {
    std::vector<std::string> pairs;
    for (size_t a = 0; a < svg.texts.size(); ++a)
        for (size_t b = a + 1; b < svg.texts.size(); ++b) {
            const Box p = BoxOf(svg.texts[a]), q = BoxOf(svg.texts[b]);
            // The inequalities are strict, so boxes that only touch at an edge do not count. Each
            // unordered pair is checked once, since b starts after a.
            if (p.left < q.right && q.left < p.right && p.bottom < q.top && q.bottom < p.top)
                pairs.push_back(svg.texts[a].characters + " | " + svg.texts[b].characters);
        }
    return pairs;
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t count = 0;
    // The search restarts one character after each find, so overlapping places count: "aa" stands
    // twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::vector<std::string> ExternalReferences(const std::string& html) {
    // Each pattern is scanned over the whole page on its own. One reference can therefore appear
    // several times, as a URL, as an http: scheme and as an href, and the list is grouped by
    // pattern rather than by position. Callers only test whether it is empty. The lookaheads
    // (?!["']?#) let href="#id" and url(#id) pass.
    static const std::regex kPatterns[] = {
        std::regex(R"([a-zA-Z][a-zA-Z0-9+.-]*://[^\s"'<>)]*)"),
        std::regex(R"((https?|ftp|file):)", std::regex::icase),
        std::regex(R"(\b(src|href|xlink:href|srcset|action|poster|data)\s*=\s*(?!["']?#)[^\s>]*)",
                   std::regex::icase),
        std::regex(R"(@import)", std::regex::icase),
        std::regex(R"(url\s*\(\s*(?!['"]?#))", std::regex::icase),
        std::regex(R"(<\s*(script|link|iframe|object|embed|img|base|meta\s+http-equiv)\b)",
                   std::regex::icase),
    };
    std::vector<std::string> found;
    for (const std::regex& pattern : kPatterns)
        for (auto it = std::sregex_iterator(html.begin(), html.end(), pattern);
             it != std::sregex_iterator(); ++it)
            found.push_back(it->str());
    return found;
}

}  // namespace testsupport
