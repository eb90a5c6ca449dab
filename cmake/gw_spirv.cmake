# Shaders are GLSL 450 compiled by glslc at build time and embedded as SPIR-V
# words: the program carries no shader compiler. spirv-val checks every
# module as it is made, so a module the driver would reject fails the build.
find_program(GW_GLSLC glslc REQUIRED)
find_program(GW_SPIRV_VAL spirv-val REQUIRED)

# gw_embed_spirv(TARGET NAME SOURCE STAGE [DEFINES …]): compiles SOURCE as
# STAGE (vert or frag) with the given -D names and adds to TARGET a source
# that defines `std::span<const std::uint32_t> gw::spirv::NAME()`.
function(gw_embed_spirv target name source stage)
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/spirv")
    file(MAKE_DIRECTORY "${out_dir}")
    set(defines)
    foreach(define IN LISTS ARGN)
        list(APPEND defines "-D${define}")
    endforeach()
    set(flags -fshader-stage=${stage} --target-env=vulkan1.2 ${defines})
    add_custom_command(
        OUTPUT "${out_dir}/${name}.spv" "${out_dir}/${name}.inc"
        COMMAND ${GW_GLSLC} ${flags} -MD -MF "${out_dir}/${name}.d" -o "${out_dir}/${name}.spv" "${source}"
        COMMAND ${GW_SPIRV_VAL} --target-env vulkan1.2 "${out_dir}/${name}.spv"
        COMMAND ${GW_GLSLC} ${flags} -mfmt=c -o "${out_dir}/${name}.inc" "${source}"
        DEPENDS "${source}"
        DEPFILE "${out_dir}/${name}.d"
        COMMENT "SPIR-V ${name}"
        VERBATIM)
    set(cpp "${out_dir}/${name}.cpp")
    file(CONFIGURE OUTPUT "${cpp}" CONTENT
"// Generated: the SPIR-V of ${name}.
#include <cstdint>
#include <span>

namespace gw::spirv {
namespace {
const std::uint32_t WORDS[] =
#include \"${out_dir}/${name}.inc\"
;
}  // namespace
std::span<const std::uint32_t> ${name}() { return WORDS; }
}  // namespace gw::spirv
" @ONLY)
    # Compiled on its own (never in a unity batch), after its words exist.
    set_source_files_properties("${cpp}" PROPERTIES OBJECT_DEPENDS "${out_dir}/${name}.inc"
        SKIP_PRECOMPILE_HEADERS ON GENERATED ON)
    target_sources(${target} PRIVATE "${cpp}")
endfunction()
