// BLAKE2b, the hash under H0 and H'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace argonite {

// Unkeyed BLAKE2b (RFC 7693) with a digest of 1..64 bytes.
class Blake2b {
 public:
  static constexpr std::size_t kMaxDigest = 64;
  static constexpr std::size_t kBlockBytes = 128;

  explicit Blake2b(std::size_t digestLength);
  Blake2b(const Blake2b&) = delete;
  Blake2b& operator=(const Blake2b&) = delete;
  ~Blake2b();

  void update(std::span<const std::uint8_t> data);
  // `digest` must be exactly digestLength bytes. The object is spent afterwards.
  void finish(std::span<std::uint8_t> digest);

 private:
  void compress(const std::uint8_t* block, bool last);
  void addToCounter(std::size_t bytes);

  std::uint64_t h_[8];
  std::uint64_t t_[2] = {0, 0};
  std::uint8_t buffer_[kBlockBytes];
  std::size_t buffered_ = 0;
  std::size_t digestLength_;
};

// One-shot BLAKE2b of `in` with a digest of out.size() (1..64) bytes.
void blake2b(std::span<std::uint8_t> out, std::span<const std::uint8_t> in);

}  // namespace argonite
