/*
 * Screens text read for data files, turning what cannot be read (UTF-16, control bytes,
 * carriage-return-only line ends) into a phrase that follows the file's name. It also keeps names
 * a data file gives inside ./data and reads files through the morv file access with the data-file
 * size limit, shaping its failure phrases the same way.
 */
#include "scene/DataText.h"

#include <algorithm>
#include <cstdio>

#include <morv/FileAccess.h>
#include <morv/Log.h>

namespace
{

const char *const kDataDirectory = "./data";

} // namespace

std::string FindNonTextByte(const std::string &text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes 0x20 and up pass, so UTF-8's high bytes do too; of the control bytes only 0x09 to
        // 0x0d pass. "ab\0" reports "byte 0x00 at offset 2".
        if (c >= 0x20 || (c >= '\t' && c <= '\r'))
            continue;
        char where[64];
        std::snprintf(where, sizeof(where), "byte 0x%02x at offset %zu", c, i);
        return where;
    }
    return std::string();
}

namespace
{

// UTF-16 without a byte-order mark: ASCII text with every other byte zero.
// The side that holds the zeros tells the byte order.
const char *Utf16Order(const std::string &text)
{
    // At most 32 pairs (64 bytes) are checked, and fewer than 2 pairs never count; every pair
    // checked must match, so "a\0b\0" is little-endian.
    const size_t pairs = std::min<size_t>(text.size() / 2, 32);
    if (pairs < 2)
        return nullptr;
    bool little = true;
    bool big = true;
    for (size_t i = 0; i < pairs; ++i)
    {
        const char first = text[2 * i];
        const char second = text[2 * i + 1];
        little = little && first != '\0' && second == '\0';
        big = big && first == '\0' && second != '\0';
    }
    return little ? "little-endian" : big ? "big-endian" : nullptr;
}

} // namespace

std::string DataTextProblem(const std::string &text)
{
    const std::string expected = "; data files are UTF-8 or ASCII text: save it as UTF-8";
    // A byte-order mark is checked first: ff fe is little-endian, fe ff big-endian.
    if (text.size() >= 2 && ((text[0] == '\xff' && text[1] == '\xfe') || (text[0] == '\xfe' && text[1] == '\xff')))
        return std::string("is UTF-16 text (") + (text[0] == '\xff' ? "little" : "big") +
               "-endian, with a byte-order mark)" + expected;
    if (const char *order = Utf16Order(text))
        return std::string("is UTF-16 text (") + order + ", without a byte-order mark)" + expected;
    // This comes after the UTF-16 checks because UTF-16 text is full of zero bytes and would
    // otherwise be reported as binary.
    const std::string binary = FindNonTextByte(text);
    if (!binary.empty())
        return "is not a text file (" + binary + ")";
    // Lines end at line feeds: with carriage returns alone the whole file is one line.
    const size_t lastReturn = text.find_last_not_of('\r');
    // Flagged only with no line feed and a carriage return before the last other byte: "a\rb" is
    // flagged, while "abc\r\r" holds one line anyway and passes.
    if (text.find('\n') == std::string::npos && lastReturn != std::string::npos && text.find('\r') < lastReturn)
        return "ends its lines with carriage returns only (old Mac line ends), so it reads as one line; save it "
               "with line feeds (LF or CR LF) as line ends";
    return std::string();
}

bool StaysInData(const std::string &name, const std::string &key, const std::string &where)
{
    // An empty answer means the name stays inside; otherwise it is the reason shown in the
    // warning.
    const std::string outside = morv::PathOutsideRoot(kDataDirectory, name);
    if (outside.empty())
        return true;
    morv::LogLine(morv::Severity::Warning, "Kelvane")
        << "\"" << key << "\" in " << where << " names \"" << name << "\", outside " << kDataDirectory << " ("
        << outside << "); not read";
    return false;
}

bool ReadDataText(const std::string &path, std::string &text, std::string &problem)
{
    // "data/kelvane.tracks" is read as "kelvane.tracks" below ./data; any other path is read as
    // given.
    const bool inData = path.compare(0, 5, "data/") == 0;
    if (inData ? morv::ReadFileBelow(kDataDirectory, path.substr(5), text, morv::kMaxDataFileBytes, problem)
               : morv::ReadRegularFile(path, text, morv::kMaxDataFileBytes, problem))
        return true;
    // The file access's phrases that follow a name read after "it".
    if (problem.compare(0, 3, "is ") == 0 || problem.compare(0, 6, "leads ") == 0)
        problem = "it " + problem;
    return false;
}
