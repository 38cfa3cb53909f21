// A client that nobody here wrote, the npm package lrclib-api (installed by ./test into
// tests/serve/lrclib-client), pointed at `melodara serve` with its `url` option.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "serve_process.h"
#include "tests/tool/site_server.h"

namespace {

constexpr char kClientFolder[] = MELODARA_SOURCE_DIR "/tests/serve/lrclib-client";

struct command_run {
  int exit_code = -1;
  std::string output;
};

command_run run_shell(const std::string& command) {
  command_run run;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, count);
  const int status = ::pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace

TEST(lrclib_client, FindsGetsAndSearchesThroughTheServerOverAMirrorOnLoopback) {
  ASSERT_TRUE(std::filesystem::exists(std::string(kClientFolder) + "/node_modules/lrclib-api/package.json"))
      << "lrclib-api is not installed: run npm ci in " << kClientFolder << " (./test does)";
  site_server mirror(MELODARA_SITE_DIR);
  mirror.answer_every_search();
  serve_process server({"--site", mirror.base(), "--site-rate", "1000"});
  const command_run client =
      run_shell("cd '" + std::string(kClientFolder) + "' && node check.js '" + server.base() + "/api'");
  EXPECT_EQ(client.exit_code, 0) << client.output;
  EXPECT_NE(client.output.find("findLyrics, getSynced, getUnsynced and searchLyrics worked"), std::string::npos)
      << client.output;
  // The pages came over HTTP from the mirror.
  EXPECT_GT(mirror.requests().size(), 0u);
}
