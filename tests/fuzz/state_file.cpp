// Reading state.json: whatever the file holds, it reads as the object it is (a string `tokens`
// set apart) or as empty, and what is read writes back and reads again the same. The keyring is
// an in-memory one holding a fixed key, so that a protected `tokens` in the corpus can open.
#include <fcntl.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_text.hpp"
#include "fuzz_check.hpp"
#include "platform/safe_files.hpp"
#include "platform/unique_fd.hpp"
#include "store/store_file.hpp"
#include "store/tokens_protection.hpp"
#include "support/fake_secret_service.hpp"
#include "support/temp_folder.hpp"

namespace {

using namespace corvanith;

// 32 bytes of 0x01, as the keyring keeps a key (standard base64). The corpus's protected tokens
// were sealed under it.
constexpr std::string_view fixed_key = "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=";

struct Fixture {
  Fixture() : keyring(std::make_shared<testing_support::FakeSecretService>()), store(folder / "state.json", keyring) {
    FUZZ_CHECK(keyring->store(store::tokens_key_schema(), store::tokens_key_attributes(), store::tokens_key_attributes(),
                              "key", fixed_key).ok());
  }
  testing_support::TempFolder folder;
  std::shared_ptr<testing_support::FakeSecretService> keyring;
  store::Store store;
};

Fixture& fixture() {
  static Fixture made;
  return made;
}

void put_file(const std::filesystem::path& path, std::string_view bytes) {
  platform::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  FUZZ_CHECK(file.valid());
  FUZZ_CHECK(platform::write_all(file.get(), bytes).ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  Fixture& f = fixture();
  put_file(f.store.path, input);

  store::StoreMap map = store::load_store_map(f.store.path);
  FUZZ_CHECK(map.members.is_object());

  std::optional<Json> expected = parse_json_strict(input);
  if (!expected || !expected->is_object()) expected = Json::object();
  std::optional<std::string> expected_sealed;
  if (const auto tokens = expected->find(store::tokens_member); tokens != expected->end() && tokens->is_string()) {
    expected_sealed = tokens->get<std::string>();
    expected->erase(tokens);
  }
  FUZZ_CHECK(map.members == *expected);
  FUZZ_CHECK(map.sealed_tokens == expected_sealed);

  // The keyring answers, so opening never fails: the text opens or is dropped as damaged.
  FUZZ_CHECK(store::open_sealed_tokens(map, *f.keyring).ok());
  FUZZ_CHECK(!map.sealed_tokens);

  // Written back (tokens sealed anew) and read again, the members are the same. An empty map is
  // skipped: most inputs read as one, and writing costs far more than reading.
  if (map.members.empty()) return 0;
  FUZZ_CHECK(store::save_store_file(f.store, map).ok());
  store::StoreMap again = store::load_store_map(f.store.path);
  FUZZ_CHECK(store::open_sealed_tokens(again, *f.keyring).ok());
  FUZZ_CHECK(again.members == map.members);
  FUZZ_CHECK(!again.sealed_tokens);
  return 0;
}
