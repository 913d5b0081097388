// Start-up reads the program directory's pairing file into the table, and Ctrl+P shows it.
#include <filesystem>

#include "brivale_uir.h"
#include "program_fixture.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/panels.h"

namespace {

int table_rows() {
  int rows = -1;
  GetNumTableRows(panel_handle(PANEL_PAR), PANEL_PAR_TABLE, &rows);
  return rows;
}

TEST_F(ProgramTest, StartUpFillsThePairingTableFromTheProgramDirectory) {
  std::filesystem::copy_file(BRIVALE_SHIPPED_PAIRING_FILE, programDir() / "paring.dat",
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(startProgram());
  ASSERT_EQ(table_rows(), 6);
  char start[500] = "";
  GetTableCellVal(panel_handle(PANEL_PAR), PANEL_PAR_TABLE, 3, 1, start, sizeof start);
  EXPECT_STREQ(start, "while循环开始");

  ASSERT_TRUE(rt_test::pressShortcut(panel_handle(FRONPAN), "Ctrl+P"));
  EXPECT_EQ(rt_test::topPopup(), panel_handle(PANEL_PAR));
  ASSERT_TRUE(rt_test::click(panel_handle(PANEL_PAR), PANEL_PAR_BTN_CANCLE));
  EXPECT_EQ(rt_test::topPopup(), 0);
}

TEST_F(ProgramTest, StartUpWithoutAPairingFileLeavesTheTableEmpty) {
  std::filesystem::remove(programDir() / "paring.dat");
  ASSERT_TRUE(startProgram());
  EXPECT_EQ(table_rows(), 0);
}

}  // namespace
