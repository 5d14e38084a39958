// Start-up and idle memory of the real program with its embedded pages. Run inside a desktop session:
//   tests/desktop-session.sh --wm build/bench_startup [runs]
// Each run is a fresh process (first start: empty web-view data folder under the session's XDG
// folders). It reports the time from process start to the main page loaded, and the proportional
// set size (PSS) of the program and all its helper processes once both pages have loaded and the
// app has been idle for 3 s. Targets: under 0.5 s and under 250 MiB.
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_app.hpp"
#include "shell/shell.hpp"

namespace {

// Seconds since boot at which this process started.
double process_start_seconds() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) rest >> field;  // field 22: start time in clock ticks
  return std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double uptime_seconds() {
  std::ifstream uptime("/proc/uptime");
  double seconds = 0;
  uptime >> seconds;
  return seconds;
}

int parent_of(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string state;
  int parent = -1;
  rest >> state >> parent;
  return parent;
}

// PSS in KiB of this process and every process below it.
long tree_pss_kib() {
  std::map<int, int> parents;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (!std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    parents[std::stoi(name)] = parent_of(std::stoi(name));
  }
  std::set<int> tree{getpid()};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parents) {
      if (tree.contains(parent) && tree.insert(pid).second) grew = true;
    }
  }
  long total = 0;
  for (const int pid : tree) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
      if (line.rfind("Pss:", 0) == 0) total += std::stol(line.substr(4));
    }
  }
  return total;
}

int one_run(char* program) {
  const auto entered = std::chrono::steady_clock::now();
  const double started = process_start_seconds();
  double main_loaded_ms = -1;
  double from_main_ms = -1;
  double quick_loaded_ms = -1;
  corvanith::RunHooks hooks;
  hooks.on_page_loaded = [&](corvanith::shell::Shell& shell, std::string_view label) {
    if (label == "main" && main_loaded_ms < 0) {
      main_loaded_ms = (uptime_seconds() - started) * 1000.0;
      from_main_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - entered).count();
    }
    if (label == "quick" && quick_loaded_ms < 0) quick_loaded_ms = (uptime_seconds() - started) * 1000.0;
    if (!shell.page_loaded("main") || !shell.page_loaded("quick")) return;
    static double figures[3];
    figures[0] = main_loaded_ms;
    figures[1] = from_main_ms;
    figures[2] = quick_loaded_ms;
    g_timeout_add_seconds(3, [](gpointer) -> gboolean {
      std::printf("RESULT %.1f %.1f %.1f %.1f\n", figures[0], figures[1], tree_pss_kib() / 1024.0, figures[2]);
      std::fflush(stdout);
      g_application_quit(g_application_get_default());
      return G_SOURCE_REMOVE;
    }, nullptr);
  };
  char* argv[] = {program, nullptr};
  return corvanith::run_app(1, argv, hooks);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("CORVANITH_BENCH_CHILD")) return one_run(argv[0]);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<double> startup, from_main, pss, quick;
  for (int i = 0; i < runs; ++i) {
    const std::string command = "CORVANITH_BENCH_CHILD=1 '" + std::string(argv[0]) + "' 2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    if (!child) return 1;
    char line[256];
    while (std::fgets(line, sizeof line, child)) {
      double a = 0, b = 0, c = 0, d = 0;
      if (std::sscanf(line, "RESULT %lf %lf %lf %lf", &a, &b, &c, &d) == 4) {
        startup.push_back(a);
        from_main.push_back(b);
        pss.push_back(c);
        quick.push_back(d);
        std::printf("run %d: main page loaded %.0f ms after process start (%.0f ms after main), quick page %.0f ms, "
                    "idle PSS %.1f MiB\n",
                    i + 1, a, b, d, c);
      }
    }
    pclose(child);
  }
  if (startup.empty()) {
    std::fprintf(stderr, "no run finished (is there a display?)\n");
    return 1;
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("median: start-up to main page loaded %.0f ms (target < 500), quick page loaded %.0f ms, "
              "idle PSS with both pages %.1f MiB (target < 250)\n",
              median(startup), median(quick), median(pss));
  return 0;
}
