// A folder kept in memory for the tests of what stores files through `Folder`,
// with switches that make its operations fail the way a disk can.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <system_error>

#include "core/folder.hpp"

namespace gw::test {

class MemoryFolder final : public Folder {
public:
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
    bool fail_names = false;
    bool fail_replace = false;  // fails as a full disk would, leaving the old file
    bool deny_replace = false;  // fails as a folder without write access would
    bool fail_remove = false;
    // Each entry's place in the order of writes (entries put into `files`
    // directly count as written before any `replace`).
    std::map<std::string, std::uint64_t, std::less<>> written;
    std::uint64_t writes = 0;

    static IoError error(std::errc e) {
        const std::error_code code = std::make_error_code(e);
        return IoError{code, code.message(), false};
    }

    std::expected<std::vector<std::string>, IoError> names() const override {
        if (fail_names) return std::unexpected(error(std::errc::not_a_directory));
        std::vector<std::string> out;
        // Reverse order: callers must not rely on the folder's order.
        for (auto it = files.rbegin(); it != files.rend(); ++it) out.push_back(it->first);
        return out;
    }
    std::expected<std::vector<std::string>, IoError> names_by_write_time() const override {
        std::expected<std::vector<std::string>, IoError> out = names();
        if (!out) return out;
        const auto when = [this](const std::string& name) {
            const auto it = written.find(name);
            return it == written.end() ? std::uint64_t{0} : it->second;
        };
        std::ranges::stable_sort(*out, [&](const std::string& a, const std::string& b) { return when(a) < when(b); });
        return out;
    }
    std::expected<std::vector<std::uint8_t>, IoError> read(std::string_view name) const override {
        const auto it = files.find(name);
        if (it == files.end()) return std::unexpected(error(std::errc::no_such_file_or_directory));
        return it->second;
    }
    std::expected<void, IoError> replace(std::string_view name, std::span<const std::uint8_t> bytes) override {
        if (fail_replace) return std::unexpected(error(std::errc::no_space_on_device));
        if (deny_replace) return std::unexpected(error(std::errc::permission_denied));
        files[std::string(name)] = {bytes.begin(), bytes.end()};
        written[std::string(name)] = ++writes;
        return {};
    }
    std::expected<void, IoError> remove(std::string_view name) override {
        const auto it = files.find(name);
        if (fail_remove) return std::unexpected(error(std::errc::permission_denied));
        if (it == files.end()) return std::unexpected(error(std::errc::no_such_file_or_directory));
        files.erase(it);
        written.erase(std::string(name));
        return {};
    }
};

}  // namespace gw::test
