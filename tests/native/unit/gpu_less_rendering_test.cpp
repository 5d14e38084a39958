#include "shell/gpu_less_rendering.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "support/temp_folder.hpp"

namespace corvanith::shell {
namespace {

class GpuLessRendering : public ::testing::Test {
 protected:
  void make_node(const std::string& name) {
    std::filesystem::create_directories(dri_);
    std::ofstream(dri_ / name).put('\0');
  }
  corvanith::testing_support::TempFolder temp_;
  // Not made until a test makes a node in it.
  const std::filesystem::path dri_ = temp_ / "dri";
};

TEST_F(GpuLessRendering, NoDriFolderMeansNoGpu) {
  platform::FixedEnvironment environment;
  EXPECT_TRUE(should_disable_dmabuf_renderer(environment, dri_));
}

TEST_F(GpuLessRendering, ACardWithoutRenderNodeIsNoGpu) {
  make_node("card0");
  platform::FixedEnvironment environment;
  EXPECT_TRUE(should_disable_dmabuf_renderer(environment, dri_));
}

TEST_F(GpuLessRendering, ARenderNodeKeepsTheDefaultRenderer) {
  make_node("card0");
  make_node("renderD128");
  platform::FixedEnvironment environment;
  EXPECT_FALSE(should_disable_dmabuf_renderer(environment, dri_));
}

TEST_F(GpuLessRendering, TheUsersOwnSettingIsLeftAlone) {
  for (const char* value : {"0", "1", ""}) {
    platform::FixedEnvironment environment(std::map<std::string, std::string>{{dmabuf_renderer_variable, value}});
    EXPECT_FALSE(should_disable_dmabuf_renderer(environment, dri_)) << "value '" << value << "'";
  }
}

}  // namespace
}  // namespace corvanith::shell
