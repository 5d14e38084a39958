// Page cryptography in WebKitGTK, in the program's own shell (scheme, policy, sandbox): Argon2id for
// a master password (64 MiB, ops 3) on the page's thread, through a worker started cold, and through
// one prewarmed when the screen is shown; the longest stall of the page's thread meanwhile; and the
// file stream, 64 MiB each way, on libsodium's heap and through the wrapper. Figures are alternated
// in one run so the machine's load falls on all alike; each derivation starts in a freshly loaded
// page. Run inside a desktop session:
//   node tests/bench/page-crypto/build.mjs build/page-crypto
//   tests/desktop-session.sh build/bench_page_crypto build/page-crypto [rounds [only figures naming this]]
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../native/asset_fixture.hpp"
#include "../native/desktop/shell_harness.hpp"
#include "shell/shell.hpp"

namespace {

namespace fs = std::filesystem;
using corvanith::testing::run_js;
using corvanith::testing::spin_until;

std::map<std::string, std::string> read_folder(const fs::path& root, std::vector<std::string>& scripts) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string path = "/" + fs::relative(entry.path(), root).string();
    files[path] = bytes.str();
    if (path.ends_with(".js")) scripts.push_back(path);
  }
  return files;
}

struct Figure {
  std::vector<double> ms;
  std::vector<double> stall_ms;
};

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double minimum(const std::vector<double>& values) {
  return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

double maximum(const std::vector<double>& values) {
  return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// Calls one function of the page's `pageBench` and records its { ms, stallMs }.
bool measure(WebKitWebView* view, const std::string& call, Figure& figure) {
  const auto answer = run_js(view, "const r = await pageBench." + call + "; return [r.ms, r.stallMs ?? -1, r.derivationStallMs ?? -1];");
  double ms = 0, stall = 0;
  double inner = -1;
  if (!answer || std::sscanf(answer->c_str(), "[%lf,%lf,%lf]", &ms, &stall, &inner) != 3) {
    std::fprintf(stderr, "%s: %s\n", call.c_str(), answer.value_or("no answer in time").c_str());
    return false;
  }
  figure.ms.push_back(ms);
  if (stall >= 0) figure.stall_ms.push_back(stall);
  if (inner >= 0) std::fprintf(stderr, "  stall %.0f ms, %.0f ms of it while deriving\n", stall, inner);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BUILT_BENCH_PAGES [rounds]\n", argv[0]);
    return 2;
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string only = argc > 3 ? argv[3] : "";  // measure only the figures whose name holds this
  gtk_init(nullptr, nullptr);
  std::vector<std::string> scripts;
  const auto files = read_folder(argv[1], scripts);
  corvanith::testing::OwnedAssetTable assets(files, scripts);
  corvanith::shell::ShellOptions options;
  options.assets = &assets.table();
  const char* data = std::getenv("XDG_DATA_HOME");
  options.data_dir = fs::path(data ? data : "/tmp") / "bench-page-crypto";
  auto built = corvanith::shell::Shell::create(std::move(options));
  if (!built.ok()) {
    std::fprintf(stderr, "%s\n", built.error().c_str());
    return 1;
  }
  auto shell = std::move(built).value();
  WebKitWebView* view = shell->web_view("main");
  // The derivations each start from a freshly loaded page, as a screen after start-up does: the
  // page's thread has not run Argon2id before (its JIT has no hot code for it), libsodium is loaded.
  const auto load_page = [&](bool reload) {
    // The old page is marked, so the wait below cannot mistake it for the new one.
    if (reload && run_js(view, "window.stale = true; return 1") == "1") webkit_web_view_reload(view);
    const auto fresh = [&] { return run_js(view, "return typeof pageBench === 'object' && !window.stale"); };
    return spin_until([&] { return fresh().value_or("") == "true"; }, std::chrono::seconds(30)) &&
           run_js(view, "await pageBench.ready(); return 1") == "1";
  };
  if (!load_page(false)) {
    std::fprintf(stderr, "the benchmark page did not load\n");
    return 1;
  }

  const std::vector<std::pair<std::string, std::string>> calls = {
      {"argon2id on the page's thread", "pageThread()"},
      {"argon2id, worker started cold", "coldWorker()"},
      {"argon2id, worker prewarmed 1.5 s before", "warmWorker(1500)"},
      {"file stream 64 MiB encrypt, heap", "encrypt('heap')"},
      {"file stream 64 MiB encrypt, wrapper", "encrypt('wrapper')"},
      {"file stream 64 MiB decrypt, heap", "decrypt('heap')"},
      {"file stream 64 MiB decrypt, wrapper", "decrypt('wrapper')"},
  };
  std::map<std::string, Figure> figures;
  for (int round = 0; round < rounds; ++round) {
    for (const auto& [name, call] : calls) {
      if (name.find(only) == std::string::npos) continue;
      if (name.starts_with("argon2id") && !load_page(true)) return std::fprintf(stderr, "reload failed\n"), 1;
      if (!measure(view, call, figures[name])) return 1;
      std::fprintf(stderr, "round %d, %s: %.1f ms\n", round + 1, name.c_str(), figures[name].ms.back());
    }
  }
  std::printf("%-42s %10s %10s %10s %16s\n", "figure", "median ms", "best ms", "MiB/s", "max page stall");
  for (const auto& [name, call] : calls) {
    if (!figures.contains(name)) continue;
    const auto& figure = figures[name];
    const double ms = median(figure.ms);
    const bool stream = name.starts_with("file stream");
    std::printf("%-42s %10.1f %10.1f %10s %13.1f ms\n", name.c_str(), ms, minimum(figure.ms),
                stream ? std::to_string(static_cast<int>(64 * 1000.0 / ms)).c_str() : "-", maximum(figure.stall_ms));
  }
  shell.reset();
  return 0;
}
