// The unit tests link the plug-in's modules directly, so they run the modules'
// start and end around the whole program, as loading the library would.
#include <gtest/gtest.h>

#include "plugin/Modules.h"

namespace {

class ModulesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { kp::StartModules(); }
  void TearDown() override { kp::EndModules(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ModulesEnvironment);
  return RUN_ALL_TESTS();
}
