// The readers' named kinds, sizes and codes against the values the formats
// themselves use. The builders write these values as literals, so a wrong
// constant in a reader fails here instead of being written and read back the
// same way.
#include <cstdint>

#include <gtest/gtest.h>

#include "formats/disc/iso9660.hpp"
#include "formats/level/levelbin.hpp"
#include "formats/level/map.hpp"
#include "formats/model/ps2gfx.hpp"
#include "formats/model/vif.hpp"
#include "formats/movie/pss.hpp"
#include "formats/sound/music.hpp"
#include "formats/sound/vag.hpp"

namespace gw {
namespace {

TEST(ReaderConstants, MatchTheFormatsOwnValues) {
    struct Row {
        const char* name;
        std::uint64_t reader;
        std::uint64_t format;
    };
    const Row rows[] = {
        // ISO 9660 sectors: 2048 user bytes, 2352 bytes in a raw CD sector.
        {"IsoImage::LOGICAL_SECTOR", IsoImage::LOGICAL_SECTOR, 2048},
        {"IsoImage::RAW_SECTOR", IsoImage::RAW_SECTOR, 2352},

        // Map block kinds.
        {"map_kind::ENTITY", map_kind::ENTITY, 4},
        {"map_kind::AI_PATHS", map_kind::AI_PATHS, 5},
        {"map_kind::TEXTURE_HEADERS", map_kind::TEXTURE_HEADERS, 16},
        {"map_kind::PALETTE", map_kind::PALETTE, 18},
        {"map_kind::PIXELS", map_kind::PIXELS, 22},
        {"map_kind::RAW", map_kind::RAW, 25},
        {"map_kind::PLACEMENTS", map_kind::PLACEMENTS, 26},
        {"map_kind::END", map_kind::END, 29},
        {"map_kind::PORTALS", map_kind::PORTALS, 33},
        {"map_kind::LIGHTS", map_kind::LIGHTS, 38},
        {"map_kind::ENTITY_REFS", map_kind::ENTITY_REFS, 39},
        {"map_kind::MAP_SOUNDS", map_kind::MAP_SOUNDS, 40},
        {"map_kind::ENTITY_PARAMS", map_kind::ENTITY_PARAMS, 43},
        {"map_kind::ID_LIST", map_kind::ID_LIST, 44},
        {"map_kind::PS2_GFX", map_kind::PS2_GFX, 45},
        {"map_kind::COLLISION", map_kind::COLLISION, 46},
        {"map_kind::POINT_SETS", map_kind::POINT_SETS, 48},

        // The .bin archive: its header and entry kinds.
        {"BinArchive::HEADER_SIZE", BinArchive::HEADER_SIZE, 2048},
        {"bin_kind::SKIN", bin_kind::SKIN, 3},
        {"bin_kind::ANIMATION", bin_kind::ANIMATION, 4},
        {"bin_kind::SEQUENCE_TABLE", bin_kind::SEQUENCE_TABLE, 5},
        {"bin_kind::SKELETON", bin_kind::SKELETON, 6},
        {"bin_kind::CUTSCENE_SCRIPT", bin_kind::CUTSCENE_SCRIPT, 7},
        {"bin_kind::LEVEL_DATA_A", bin_kind::LEVEL_DATA_A, 12},
        {"bin_kind::LEVEL_DATA_B", bin_kind::LEVEL_DATA_B, 16},

        // VIF commands, UNPACK formats and IMM bits, and vector-unit 1 memory.
        {"vif_cmd::NOP", vif_cmd::NOP, 0x00},
        {"vif_cmd::STCYCL", vif_cmd::STCYCL, 0x01},
        {"vif_cmd::MSCAL", vif_cmd::MSCAL, 0x14},
        {"vif_cmd::MSCALF", vif_cmd::MSCALF, 0x15},
        {"vif_cmd::MSCNT", vif_cmd::MSCNT, 0x17},
        {"vif_cmd::STMASK", vif_cmd::STMASK, 0x20},
        {"vif_cmd::STROW", vif_cmd::STROW, 0x30},
        {"vif_cmd::STCOL", vif_cmd::STCOL, 0x31},
        {"vif_cmd::MPG", vif_cmd::MPG, 0x4A},
        {"vif_cmd::DIRECT", vif_cmd::DIRECT, 0x50},
        {"vif_cmd::DIRECTHL", vif_cmd::DIRECTHL, 0x51},
        {"vif_cmd::UNPACK", vif_cmd::UNPACK, 0x60},
        {"vif_cmd::V2_32", vif_cmd::V2_32, 0x64},
        {"vif_cmd::V3_32", vif_cmd::V3_32, 0x68},
        {"vif_cmd::V4_32", vif_cmd::V4_32, 0x6C},
        {"vif_cmd::V4_16", vif_cmd::V4_16, 0x6D},
        {"vif_cmd::V4_8", vif_cmd::V4_8, 0x6E},
        {"vif_cmd::V4_5", vif_cmd::V4_5, 0x6F},
        {"VIF_USN", VIF_USN, 0x4000},
        {"VIF_FLG", VIF_FLG, 0x8000},
        {"Vu1Model::QWORDS", Vu1Model::QWORDS, 1024},

        // GS registers set through A+D.
        {"gs_reg::ALPHA_1", gs_reg::ALPHA_1, 0x42},
        {"gs_reg::TEST_1", gs_reg::TEST_1, 0x47},
        {"gs_reg::ZBUF_1", gs_reg::ZBUF_1, 0x4E},

        // PS-ADPCM blocks and the music file's stereo chunks (8 blocks per channel).
        {"ADPCM_BLOCK_BYTES", ADPCM_BLOCK_BYTES, 16},
        {"ADPCM_BLOCK_SAMPLES", ADPCM_BLOCK_SAMPLES, 28},
        {"MUSIC_CHUNK_BYTES", MUSIC_CHUNK_BYTES, 256},
        {"MUSIC_CHUNK_FRAMES", MUSIC_CHUNK_FRAMES, 224},

        // The movie sound header's kinds.
        {"AudioHeader::PCM", AudioHeader::PCM, 1},
        {"AudioHeader::SPU_ADPCM", AudioHeader::SPU_ADPCM, 0x10},
    };
    for (const Row& row : rows) EXPECT_EQ(row.reader, row.format) << row.name;
}

}  // namespace
}  // namespace gw
