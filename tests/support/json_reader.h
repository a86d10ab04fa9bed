// A strict reader of JSON text for tests: it accepts exactly the JSON grammar (objects, arrays,
// strings with escapes, numbers, true, false, null) and fails on anything else.
#pragma once

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vek2test {

// A parsed JSON value and the recursive descent reader that fills it. The reader's static entry
// point builds a reader over the text, and one shared position moves forward as the value, array
// and object methods call each other for nested values. Each method returns false at the first
// fault and leaves the position there, which becomes the reported offset. The target of a read
// must be a fresh value, because strings, items and fields are added to what it already holds and
// some defaults are left unset.
struct Json {
    enum Kind { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
    bool b = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // An absent key gives a shared null value instead of throwing, so lookups can be chained. The
    // result has kind NUL, just like a key whose value is null; look in fields to tell them apart.
    const Json& operator[](const std::string& key) const {
        static const Json missing;
        auto it = fields.find(key);
        return it == fields.end() ? missing : it->second;
    }
    const Json& operator[](size_t i) const {
        static const Json missing;
        return i < items.size() ? items[i] : missing;
    }
    // Scalars have no fields, so their size is 0, even for a string with text.
    size_t size() const { return kind == ARRAY ? items.size() : fields.size(); }
};

class JsonReader {
public:
    /// Reads a whole text; false, with the offset of the fault in `error_at`, when it is not JSON.
    static bool parse(const std::string& text, Json& out, size_t& error_at) {
        JsonReader r(text);
        bool ok = r.value(out);
        // Blanks may follow the value, but anything else after it fails: "1 2" stops at offset 2.
        r.space();
        if (ok && r.pos_ == text.size()) return true;
        error_at = r.pos_;
        return false;
    }

private:
    explicit JsonReader(const std::string& t) : t_(t) {}

    void space() {
        while (pos_ < t_.size() &&
               (t_[pos_] == ' ' || t_[pos_] == '\n' || t_[pos_] == '\r' || t_[pos_] == '\t'))
            ++pos_;
    }
    bool literal(const char* word) {
        size_t n = std::char_traits<char>::length(word);
        // compare cuts the range at the end of the text, so a shortened word such as "tru" is a
        // mismatch, not an overrun.
        if (t_.compare(pos_, n, word) != 0) return false;
        pos_ += n;
        return true;
    }
    bool value(Json& v) {
        space();
        if (pos_ >= t_.size()) return false;
        char c = t_[pos_];
        if (c == '{') return object(v);
        if (c == '[') return array(v);
        if (c == '"') {
            v.kind = Json::STRING;
            return string(v.text);
        }
        if (literal("true")) {
            v.kind = Json::BOOL;
            v.b = true;
            return true;
        }
        if (literal("false")) {
            v.kind = Json::BOOL;
            // b keeps its default of false here, as kind does for null below.
            return true;
        }
        if (literal("null")) return true;
        // Whatever starts no other value ends up here, and number rejects it unless it begins with
        // a minus or a digit.
        return number(v);
    }
    bool number(Json& v) {
        size_t start = pos_;
        if (t_[pos_] == '-') ++pos_;
        if (pos_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[pos_]))) return false;
        // A leading zero stands alone: "01" is read as 0, and the 1 left over makes parse fail at
        // offset 1.
        if (t_[pos_] == '0') {
            ++pos_;
        } else {
            while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
        }
        if (pos_ < t_.size() && t_[pos_] == '.') {
            ++pos_;
            if (pos_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[pos_])))
                return false;
            while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
        }
        if (pos_ < t_.size() && (t_[pos_] == 'e' || t_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < t_.size() && (t_[pos_] == '+' || t_[pos_] == '-')) ++pos_;
            if (pos_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[pos_])))
                return false;
            while (pos_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[pos_]))) ++pos_;
        }
        v.kind = Json::NUMBER;
        // strtod would also take forms such as hex or "inf", so it gets just the span checked
        // above: "-0.5e3" gives -500.
        v.number = std::strtod(t_.substr(start, pos_ - start).c_str(), nullptr);
        return true;
    }
    // Expects the position on the opening quote, and leaves it just after the closing one.
    bool string(std::string& out) {
        ++pos_;  // the opening quote
        while (pos_ < t_.size()) {
            char c = t_[pos_++];
            if (c == '"') return true;
            // The cast matters where char is signed: bytes of 0x80 and up would be negative there
            // and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= t_.size()) return false;
            char e = t_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    if (pos_ + 4 > t_.size()) return false;
                    // Each digit is checked first because strtol would accept a sign, leading
                    // blanks or fewer digits.
                    for (int i = 0; i < 4; ++i)
                        if (!std::isxdigit(
                                static_cast<unsigned char>(t_[pos_ + static_cast<size_t>(i)])))
                            return false;
                    out += static_cast<char>(std::strtol(t_.substr(pos_, 4).c_str(), nullptr, 16) &
                                             0x7F);
                    pos_ += 4;
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }
    bool array(Json& v) {
        v.kind = Json::ARRAY;
        ++pos_;
        space();
        if (pos_ < t_.size() && t_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            // A new item each turn, since value adds to what it is given.
            Json item;
            // After a comma a value must follow, so "[1,]" fails here: the bracket reaches number,
            // which refuses it.
            if (!value(item)) return false;
            v.items.push_back(std::move(item));
            space();
            if (pos_ >= t_.size()) return false;
            if (t_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (t_[pos_] == ']') {
                ++pos_;
                return true;
            }
            return false;
        }
    }
    bool object(Json& v) {
        v.kind = Json::OBJECT;
        ++pos_;
        space();
        if (pos_ < t_.size() && t_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            space();
            std::string key;
            // The quote is tested before the call because string skips its first byte unseen.
            if (pos_ >= t_.size() || t_[pos_] != '"' || !string(key)) return false;
            space();
            if (pos_ >= t_.size() || t_[pos_] != ':') return false;
            ++pos_;
            Json item;
            if (!value(item)) return false;
            // Checked once the value has been read, so the offset lies after it: 12 for
            // {"a":1,"a":2}.
            if (v.fields.count(key)) return false;  // a key twice is not what we print
            v.fields[key] = std::move(item);
            space();
            if (pos_ >= t_.size()) return false;
            if (t_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (t_[pos_] == '}') {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    // A reference, not a copy: the text must outlive the reader, which exists only during the
    // parse call.
    const std::string& t_;
    size_t pos_ = 0;
};

}  // namespace vek2test
