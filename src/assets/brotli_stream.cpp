#include "assets/brotli_stream.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace kestu::assets {
namespace {

constexpr std::size_t kStep = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> decompress_stream(std::span<const std::uint8_t> stream,
                                                           std::size_t decompressed_size) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  // Sized once and written in place: growing in steps would zero-fill and
  // copy the whole file again and again.
  std::vector<std::uint8_t> out(
      std::max(decompressed_size != 0 ? decompressed_size : stream.size(), std::size_t{1}));
  const std::uint8_t* next_in = stream.data();
  std::size_t remaining = stream.size();
  std::size_t produced = 0;

  while (true) {
    std::size_t avail_in = std::min(remaining, kStep);
    const std::uint8_t* step_in = next_in;
    // At the end of the buffer the step is 0: the decoder may still read
    // the stream's last header without writing anything.
    const std::size_t step_out = std::min(out.size() - produced, kStep);
    std::size_t avail_out = step_out;
    std::uint8_t* next_out = out.data() + produced;

    const auto result = BrotliDecoderDecompressStream(decoder.get(), &avail_in, &step_in,
                                                      &avail_out, &next_out, nullptr);
    const std::size_t consumed = static_cast<std::size_t>(step_in - next_in);
    next_in = step_in;
    remaining -= consumed;
    produced += step_out - avail_out;

    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (remaining != 0) return std::nullopt;  // bytes after the stream's end
        out.resize(produced);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (remaining == 0) return std::nullopt;  // the stream ends early
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        if (produced == out.size()) out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace kestu::assets
