#include "support/app/disc_kit.hpp"

#include <stdexcept>

#include "support/disc/files_bin_builder.hpp"
#include "support/disc/iso_builder.hpp"
#include "support/exe/elf_builder.hpp"

namespace gw::test {

LoaderDiscBuilder& LoaderDiscBuilder::disc_file(std::string disc_path, std::vector<std::uint8_t> bytes) {
    disc_files_.emplace_back(std::move(disc_path), std::move(bytes));
    return *this;
}

LoaderDiscBuilder& LoaderDiscBuilder::archive_file(std::string name, std::vector<std::uint8_t> bytes) {
    archive_files_.emplace_back(std::move(name), std::move(bytes));
    return *this;
}

LoaderDiscBuilder& LoaderDiscBuilder::without_executable() {
    executable_ = false;
    return *this;
}

LoaderDiscBuilder& LoaderDiscBuilder::executable(ElfBuilder exe) {
    exe_ = std::move(exe);
    return *this;
}

LoaderDiscBuilder& LoaderDiscBuilder::without_files_bin() {
    files_bin_ = false;
    return *this;
}

LoaderDiscBuilder& LoaderDiscBuilder::cut_inside(std::string disc_path) {
    cut_ = std::move(disc_path);
    return *this;
}

std::filesystem::path LoaderDiscBuilder::write(const TempDir& dir, std::string_view name) const {
    FilesBinBuilder bin;
    for (const auto& [file, bytes] : archive_files_) bin.add(file, bytes);
    const BuiltFilesBin built_bin = bin.build();
    IsoBuilder iso;
    if (executable_) {
        ElfBuilder exe = exe_ ? *exe_ : ElfBuilder{};
        exe.append_table("FileList", built_bin.table());
        iso.add_file("/ACTION.ELF", exe.build().bytes);
    }
    if (files_bin_) iso.add_file("/FILES.BIN", built_bin.archive);
    for (const auto& [path, bytes] : disc_files_) iso.add_file(path, bytes);
    BuiltIso built = iso.build();
    if (cut_) {
        const std::uint64_t end = built.at(*cut_).data_at + 16;
        if (end >= built.bytes.size()) throw std::invalid_argument("loader disc: nothing after the cut");
        built.bytes.resize(end);
    }
    return built.write(dir.path() / name);
}

std::string english_bank_path(std::uint64_t slot, std::string_view ext) {
    return "/PS2/ENGLISH/SB_" + std::to_string(slot / 8) + "/SB_" + std::to_string(slot) + "." + std::string(ext);
}

}  // namespace gw::test
