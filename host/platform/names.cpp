// Host names taken apart and matched: the same on every system.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/platform/internal.h"

namespace platform::internal {
namespace {

bool is_host_separator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

HostName split_host_name(std::string_view host_name) {
    HostName split;
    split.absolute = !host_name.empty() && is_host_separator(host_name.front());
    std::string component;
    auto finish = [&] {
        if (!component.empty() && component != ".") split.components.push_back(component);
        component.clear();
    };
    for (char c : host_name) {
        if (is_host_separator(c)) {
            finish();
        } else {
            component += c;
        }
    }
    finish();
    return split;
}

std::pair<std::string, std::string> split_last(const std::string& host_name) {
    const std::size_t cut = host_name.find_last_of("\\/");
    if (cut == std::string::npos) return {std::string(), host_name};
    // A name at the root ("\x") keeps its leading separator as the folder.
    std::string folder = host_name.substr(0, cut == 0 ? 1 : cut);
    return {folder, host_name.substr(cut + 1)};
}

void append_component(std::string& path, const std::string& component) {
    if (!path.empty() && path.back() != SEPARATOR) path += SEPARATOR;
    path += component;
}

bool matches_pattern(const std::string& name, const std::string& pattern) {
    std::size_t n = 0, p = 0;
    std::size_t star = std::string::npos, star_n = 0;
    while (n < name.size()) {
        // A '*' is a wildcard first: taken as a character it matched a '*' of the name alone,
        // and "*.cfg" passed over "*x.cfg".
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || ascii::to_lower(pattern[p]) == ascii::to_lower(name[n]))) {
            ++n;
            ++p;
        } else if (star != std::string::npos) {
            // The last '*' takes one more character and the rest is tried again.
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace platform::internal
