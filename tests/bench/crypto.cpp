// Native libsodium baseline for the page's cryptography figures (tests/bench/crypto-bench.ts prints
// the ratios): Argon2id at the parameters for new material, decrypting 10,000 1-KiB EncryptedJson
// records (base64url decode, XChaCha20-Poly1305, JSON parse) and the file stream over 64 MiB.
// Prints one JSON object with milliseconds.
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Reads the monotonic clock, so a change of the system time during a run cannot skew a figure; the
// result keeps fractions of a millisecond.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times `work` alone, `runs` times in a row, so whatever must not count has to be prepared by the
// caller beforehand. `runs` must be at least 1, or the index below has no element to name.
template <typename Work>
double median_ms(int runs, Work work) {
  std::vector<double> times;
  for (int i = 0; i < runs; i++) {
    auto start = Clock::now();
    work();
    times.push_back(ms_since(start));
  }
  std::sort(times.begin(), times.end());
  // The middle of an odd count: index 2 of 5 runs, 1 of 3. An even count would give the upper of
  // the two middle times.
  return times[times.size() / 2];
}

std::string to_b64(const unsigned char* data, size_t size) {
  // The encoded length counts the closing NUL that libsodium writes, so a 24-byte nonce asks for
  // 33 characters and the resize below leaves 32.
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.size() - 1);
  return out;
}

std::vector<unsigned char> from_b64(const std::string& text) {
  // An upper bound, cut to the decoded size afterwards: 32 characters reserve 25 bytes and keep
  // 24. Text that does not decode gives an empty vector.
  std::vector<unsigned char> out(text.size() * 3 / 4 + 1);
  size_t size = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, nullptr,
                        sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
    return {};
  }
  out.resize(size);
  return out;
}

double argon2id_new_material() {
  unsigned char out[64], salt[16];
  randombytes_buf(salt, sizeof salt);
  const std::string password = "correct horse battery staple";
  return median_ms(5, [&] {
    // Three passes over 64 MiB (67108864 bytes), giving 64 bytes of output.
    if (crypto_pwhash(out, sizeof out, password.data(), password.size(), salt, 3, 67108864,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
      std::fprintf(stderr, "argon2id failed\n");
    }
  });
}

// A 1-KiB JSON record, as the page encrypts it.
std::string kib_record(int index) {
  std::string text = "{\"id\":\"item-" + std::to_string(index) + "\",\"notes\":\"";
  const std::string tail = "\"}";
  // Pads to exactly 1024 bytes whatever the index's digits: item 0 has 24 bytes before the padding
  // and 2 after, so 998 are added; item 9999 gets 995.
  text.append(1024 - text.size() - tail.size(), 'x');
  return text + tail;
}

// Decrypts `count` records; with parse_json also parses each plaintext as the page does.
double decrypt_records(int count, bool parse_json) {
  unsigned char key[32];
  randombytes_buf(key, sizeof key);
  const std::string context = "cache:item:0";
  std::vector<std::string> texts;
  // All records are encrypted before the timing starts, under one key and context but each with
  // its own random nonce.
  for (int i = 0; i < count; i++) {
    const std::string plain = kib_record(i);
    unsigned char nonce[24];
    randombytes_buf(nonce, sizeof nonce);
    // Room for the 16-byte authentication tag: 1024 bytes become 1040.
    std::vector<unsigned char> cipher(plain.size() + 16);
    unsigned long long size = 0;
    // `context` is authenticated, not encrypted, so decryption has to pass the same bytes or it
    // fails.
    crypto_aead_xchacha20poly1305_ietf_encrypt(cipher.data(), &size,
                                               reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                               reinterpret_cast<const unsigned char*>(context.data()), context.size(),
                                               nullptr, nonce, key);
    texts.push_back("v1." + to_b64(nonce, sizeof nonce) + "." + to_b64(cipher.data(), size));
  }
  size_t parsed = 0;
  double ms = median_ms(5, [&] {
    for (const auto& text : texts) {
      // The search starts past the dot of "v1."; with a 32-character nonce it finds index 35, and
      // the ciphertext text begins at 36.
      const size_t first = text.find('.', 3);
      const auto nonce = from_b64(text.substr(3, first - 3));
      const auto cipher = from_b64(text.substr(first + 1));
      std::string plain(cipher.size() - 16, '\0');
      unsigned long long size = 0;
      if (crypto_aead_xchacha20poly1305_ietf_decrypt(
              reinterpret_cast<unsigned char*>(plain.data()), &size, nullptr, cipher.data(), cipher.size(),
              reinterpret_cast<const unsigned char*>(context.data()), context.size(), nonce.data(), key) == 0) {
        // Adds 2 per parsed record (its `id` and `notes`) or 1024 unparsed bytes. The sum gives
        // the results a use and shows below whether anything decrypted.
        parsed += parse_json ? nlohmann::json::parse(plain).size() : size;
      }
    }
  });
  if (parsed == 0) std::fprintf(stderr, "no record decrypted\n");
  return ms;
}

constexpr size_t kChunk = 4194304;
constexpr size_t kFile = 64 * 1024 * 1024;

void file_stream(double& encrypt_ms, double& decrypt_ms) {
  unsigned char key[32];
  randombytes_buf(key, sizeof key);
  std::vector<unsigned char> plain(kFile);
  randombytes_buf(plain.data(), plain.size());
  const size_t chunks = kFile / kChunk;
  // Each encrypted chunk is 17 bytes longer than its plain one. The buffers are allocated here,
  // outside the timing.
  std::vector<std::vector<unsigned char>> encrypted(chunks, std::vector<unsigned char>(kChunk + 17));
  unsigned char header[24];
  // Each run starts a new stream and overwrites `header` and every chunk, so the decryption below
  // reads the last run's matching set.
  encrypt_ms = median_ms(3, [&] {
    crypto_secretstream_xchacha20poly1305_state state;
    crypto_secretstream_xchacha20poly1305_init_push(&state, header, key);
    for (size_t i = 0; i < chunks; i++) {
      // 64 MiB in 4 MiB chunks makes 16, so index 15 carries the final tag.
      const unsigned char tag = i + 1 == chunks ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                                : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
      crypto_secretstream_xchacha20poly1305_push(&state, encrypted[i].data(), nullptr, plain.data() + i * kChunk,
                                                 kChunk, nullptr, 0, tag);
    }
  });
  std::vector<unsigned char> out(kChunk);
  decrypt_ms = median_ms(3, [&] {
    crypto_secretstream_xchacha20poly1305_state state;
    crypto_secretstream_xchacha20poly1305_init_pull(&state, header, key);
    // The state advances with each chunk, so they must be pulled in the order they were pushed.
    for (size_t i = 0; i < chunks; i++) {
      unsigned char tag = 0;
      if (crypto_secretstream_xchacha20poly1305_pull(&state, out.data(), nullptr, &tag, encrypted[i].data(),
                                                     encrypted[i].size(), nullptr, 0) != 0) {
        std::fprintf(stderr, "chunk %zu failed\n", i);
      }
    }
  });
}

}  // namespace

int main() {
  // Must come before any other libsodium call here; a negative result alone means failure, as 1
  // says it was already initialised.
  if (sodium_init() < 0) return 1;
  const double argon = argon2id_new_material();
  const double records = decrypt_records(10000, true);
  // The same work without the JSON parse, so the difference from the figure above is roughly what
  // parsing costs.
  const double records_no_parse = decrypt_records(10000, false);
  double encrypt_ms = 0, decrypt_ms = 0;
  file_stream(encrypt_ms, decrypt_ms);
  // Failure messages go to stderr, which leaves this object alone on stdout for a reader to parse.
  std::printf("{\"argon2idNewMaterialMs\":%.1f,\"decrypt10000RecordsMs\":%.1f,\"decrypt10000RecordsNoParseMs\":%.1f,"
              "\"fileStream64MiBEncryptMs\":%.1f,\"fileStream64MiBDecryptMs\":%.1f}\n",
              argon, records, records_no_parse, encrypt_ms, decrypt_ms);
  return 0;
}
