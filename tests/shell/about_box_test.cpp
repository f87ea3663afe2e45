// The About box as the resource script gives it: its version line comes from the
// project's one version number, and each of its lines fits the control that shows it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/resource_tables.h"
#include "quorvalen_version.h"
#include "shell/resource.h"

namespace {

// A dialog unit across is a quarter of the dialog font's average character width, so a
// line of the 8-point System font needs about 4 units a character.
constexpr std::size_t DIALOG_UNITS_PER_CHARACTER = 4;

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

TEST(AboutBox, EveryLineFitsItsControl) {
    const qv::rc::DialogTemplate* about = aboutBox();
    ASSERT_NE(about, nullptr);
    int lines = 0;
    for (int i = 0; i < about->controlCount; ++i) {
        const qv::rc::DialogControl& control = about->controls[i];
        if (std::strcmp(control.statement, "LTEXT") != 0) continue;
        SCOPED_TRACE(control.text);
        ++lines;
        EXPECT_LE(std::strlen(control.text) * DIALOG_UNITS_PER_CHARACTER, static_cast<std::size_t>(control.cx));
    }
    EXPECT_EQ(lines, 4);
}

}  // namespace
