/*
 * Joins a member's code and name into one text and splits such a text again, with one writer and
 * one reader for each form. The vessel form escapes the code, so its reader splits at the first
 * separator; the record form keeps the code raw, so its reader needs the last. No function here
 * adds or strips the "UMmu_" prefix.
 */
#include "crew/label.h"

#include <cstring>

#include "crew/function_code.h"
#include "crew/text.h"

namespace crew::label {
namespace {

using function_code::SEPARATOR;

bool has_code(const char* code) {
    return code != nullptr && code[0] != '\0';
}

}  // namespace

void for_vessel_name(const char* code, const char* name, char (&out)[VESSEL_LABEL_SIZE]) {
    std::size_t n = 0;
    const auto put = [&](char c) {
        // Drops what does not fit and keeps the last byte for the terminator.
        if (n + 1 < sizeof out) out[n++] = c;
    };
    if (has_code(code)) {
        const bool escaped = function_code::write(code, function_code::Form::VESSEL_NAME, ' ', put);
        put(SEPARATOR);
        if (escaped) put(SEPARATOR);
    }
    // append_cut finds the end of the text by this terminator, so it must come first.
    out[n] = '\0';
    text::append_cut(out, sizeof out, name, VESSEL_LABEL_CHARS);
}

void for_record(const char* code, const char* name, char (&out)[RECORD_LABEL_SIZE]) {
    out[0] = '\0';
    if (has_code(code)) {
        text::copy_cut(out, sizeof out, code, FUNCTION_CHARS);
        text::append_cut(out, sizeof out, "-", RECORD_LABEL_CHARS);
    }
    text::append_cut(out, sizeof out, name, RECORD_LABEL_CHARS);
}

Member from_vessel_name(const char* label) {
    Member m;
    const char* dash = label != nullptr ? std::strchr(label, SEPARATOR) : nullptr;
    // Without a separator the whole label is the name and the code stays empty; a null label
    // leaves both empty.
    if (dash == nullptr) {
        text::copy_cut(m.name, sizeof m.name, label, NAME_CHARS);
        return m;
    }
    const std::size_t code_length = static_cast<std::size_t>(dash - label);
    // An escaped code ahead of "--"; a broken escape is read as the plain form reads it.
    if (function_code::starts_escaped(label, code_length) &&
        function_code::decode(label, code_length, m.code)) {
        text::copy_cut(m.name, sizeof m.name, dash + 2, NAME_CHARS);
        return m;
    }
    // Only the code is cut: "Captain-Ann Lee" gives "Capt" and "Ann Lee".
    text::copy_cut(m.code, sizeof m.code, label,
                   code_length < FUNCTION_CHARS ? code_length : FUNCTION_CHARS);
    text::copy_cut(m.name, sizeof m.name, dash + 1, NAME_CHARS);
    return m;
}

Member from_record(const char* label) {
    Member m;
    // "A-B-Ann Lee" gives the code "A-B"; splitting at the first separator would give "A".
    const char* dash = label != nullptr ? std::strrchr(label, SEPARATOR) : nullptr;
    if (dash == nullptr) {
        text::copy_cut(m.name, sizeof m.name, label, NAME_CHARS);
        return m;
    }
    const std::size_t code_length = static_cast<std::size_t>(dash - label);
    text::copy_cut(m.code, sizeof m.code, label,
                   code_length < FUNCTION_CHARS ? code_length : FUNCTION_CHARS);
    text::copy_cut(m.name, sizeof m.name, dash + 1, NAME_CHARS);
    return m;
}

}  // namespace crew::label
