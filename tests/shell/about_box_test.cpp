// The About box as the resource script gives it: its version line comes from the
// project's one version number.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/resource_tables.h"
#include "quorvalen_version.h"
#include "shell/resource.h"

namespace {

const qv::rc::DialogTemplate* aboutBox() {
    for (const qv::rc::DialogTemplate& dialog : qv::rc::resources().dialogs) {
        if (dialog.id == IDD_ABOUTBOX) return &dialog;
    }
    return nullptr;
}

TEST(AboutBox, VersionLineComesFromTheProjectVersion) {
    const qv::rc::DialogTemplate* about = aboutBox();
    ASSERT_NE(about, nullptr);
    ASSERT_GE(about->controlCount, 2);
    EXPECT_STREQ(about->controls[1].text, QUORVALEN_ABOUT_VERSION);
    // The box names the major and minor numbers of the version major.minor.patch.
    const std::string version = QUORVALEN_VERSION;
    EXPECT_EQ(std::string(QUORVALEN_ABOUT_VERSION), "Quorvalen Version " + version.substr(0, version.rfind('.')));
}

}  // namespace
