// Well-formed UTF-8, for showing 8-bit text (paths, set names) where UTF-8 is expected:
// a measurement file or a path may hold Latin-1 or Windows-1252 bytes as well as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Length of the well-formed UTF-8 sequence that starts at text[at], or 0 when none does
// (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF). ASCII is 1.
constexpr std::size_t utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return 1;
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || text.size() - at < length) return 0;
    uint32_t code = lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0u) != 0x80u) return 0;
        code = code << 6 | (next & 0x3Fu);
    }
    constexpr uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool wellFormed = code >= SMALLEST[length] && (code < 0xD800 || code > 0xDFFF) && code <= 0x10FFFF;
    return wellFormed ? length : 0;
}

// The bytes as UTF-8 text: well-formed sequences stay, and any other byte is taken as the
// Latin-1 (or Windows-1252) character it most likely was.
inline std::string utf8Text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        if (std::size_t length = utf8SequenceAt(bytes, at); length > 0) {
            text.append(bytes.substr(at, length));
            at += length;
            continue;
        }
        const auto latin1 = static_cast<unsigned char>(bytes[at++]);
        text.push_back(static_cast<char>(0xC0 | (latin1 >> 6)));
        text.push_back(static_cast<char>(0x80 | (latin1 & 0x3F)));
    }
    return text;
}
