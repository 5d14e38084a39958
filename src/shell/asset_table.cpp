/*
 * Finds a built file by its path and decompresses it anew on each read. The path's seeded hash
 * picks a single slot, the slot's own path confirms the match, and its Brotli bytes are unpacked
 * into a vector the caller owns.
 */
#include "shell/asset_table.hpp"

#include <brotli/decode.h>

#include <memory>

namespace corvanith::shell {

std::uint32_t asset_path_hash(std::string_view path, std::uint32_t seed) {
  std::uint32_t hash = 2166136261u ^ seed;
  for (const char c : path) {
    // Where char is signed, a byte above 0x7f would sign-extend without the cast and change the
    // hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

const AssetFile* find_asset(const AssetTable& table, std::string_view path) {
  // With no slots the modulo below would divide by zero.
  if (table.slots.empty()) return nullptr;
  const AssetFile& slot = table.slots[asset_path_hash(path, table.seed) % table.slots.size()];
  // Unknown paths land on some slot too, so the comparison decides; the empty check keeps an empty
  // path from matching a free slot.
  if (slot.path.empty() || slot.path != path) return nullptr;
  return &slot;
}

namespace {

struct DecoderFree {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const unsigned char> input) {
  std::unique_ptr<BrotliDecoderState, DecoderFree> decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  // A first guess: 1000 bytes in give room for 5024 out, then 10048 if that is too small. The 1024
  // keeps the size above zero, so doubling grows it.
  std::vector<std::uint8_t> output(input.size() * 4 + 1024);
  std::size_t available_in = input.size();
  const std::uint8_t* next_in = input.data();
  std::size_t produced = 0;
  for (;;) {
    std::size_t available_out = output.size() - produced;
    // Worked out anew on each pass, since resize may move the buffer; the input position carries
    // over.
    std::uint8_t* next_out = output.data() + produced;
    const auto status =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    produced = output.size() - available_out;
    if (status == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;  // trailing bytes: not what the build wrote
      output.resize(produced);
      return output;
    }
    if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      output.resize(output.size() * 2);
      continue;
    }
    return std::nullopt;  // an error, or input that ends too early
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_asset(const AssetTable& table, std::string_view path) {
  const AssetFile* file = find_asset(table, path);
  if (!file) return std::nullopt;
  return brotli_decompress(file->compressed);
}

std::span<const std::string_view> page_script_hashes(const AssetTable& table, std::string_view page) {
  for (const auto& entry : table.page_hashes) {
    if (entry.page == page) return entry.hashes;
  }
  return {};
}

}  // namespace corvanith::shell
