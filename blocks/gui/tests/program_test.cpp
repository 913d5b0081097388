// A program put together through the block dialogs, generated, built by the 8051 back end and run
// on the simulated 8052: the timer interrupt comes at the period the user asked for.
#include <filesystem>
#include <string>
#include <vector>

#include "backends.h"
#include "blocks_gui_fixture.h"
#include "brivale_uir.h"
#include "codegen/generation.h"
#include "ini.h"
#include "project_file.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "s51_sim.h"
#include "shell/files/project_files.h"

namespace bgui {
namespace {

struct TimerCase {
    const char *timer_label;  // ring label of the timer
    int period_us;            // typed into the dialog
    int cycles;               // machine cycles between interrupts at 11.0592 MHz (921.6 per ms)
};

class BlockProgram : public BlocksGuiTest {
protected:
    void run_timer_program(const TimerCase &c);
};

// timer interrupt (marks each interrupt in external memory) / end, system initialisation, timer on,
// endless loop; generated, built and run.
void BlockProgram::run_timer_program(const TimerCase &c)
{
    click_palette(28);
    ASSERT_TRUE(rt_test::pickRingItem(dialog(28), PANEL_T_S_RING_TIMER_S_TIMER_NO, c.timer_label));
    ASSERT_TRUE(rt_test::typeText(dialog(28), PANEL_T_S_STR_INT_TIME, std::to_string(c.period_us)));
    ResetTextBox(dialog(28), PANEL_T_S_TEXTBOX_TIMER_PROGRAM, "*((unsigned char xdata *)0xFFFF)=1");
    ASSERT_TRUE(rt_test::click(dialog(28), ok_button(28)));
    click_palette(29);
    place_confirmed(1);
    click_palette(30);
    ASSERT_TRUE(rt_test::pickRingItem(dialog(30), PANEL_T_OS_RING_TIMER_S_TIMER_NO, c.timer_label));
    ASSERT_TRUE(rt_test::pickRingItem(dialog(30), PANEL_T_OS_RING_TIMER_OPEN_STAT, "打开"));
    ASSERT_TRUE(rt_test::click(dialog(30), ok_button(30)));
    click_palette(17);
    ASSERT_TRUE(rt_test::typeText(dialog(17), PANEL_W_S_STR_WHILE_VARIE_1, "1"));
    ASSERT_TRUE(rt_test::pickRingItem(dialog(17), PANEL_W_S_RING_WH_START_COMPARE, "等于"));
    ASSERT_TRUE(rt_test::typeText(dialog(17), PANEL_W_S_STR_WHILE_VARIE_2, "1"));
    ASSERT_TRUE(rt_test::click(dialog(17), ok_button(17)));
    click_palette(18);
    ASSERT_EQ(block_count(), 6);

    // The settings store the build ships, with the C templates.
    IniText templates = Ini_New(0);
    ASSERT_EQ(Ini_ReadFromFile(templates, BRIVALE_PROGRAM_DIR "/zelkor.dat"), 0);
    char program_dir[MAX_PATHNAME_LEN] = "";
    GetProjectDir(program_dir);
    const codegen::Generation generation = codegen::generate_c({project_store, templates, program_dir});
    Ini_Dispose(templates);
    ASSERT_TRUE(generation.ok) << generation.messages;

    const std::string hex = (folder / "p.hex").string();
    std::vector<char> message(10000, '\0');
    int status = -1;
    const int built = Zelkor_genarate_code("", generation.c_text.c_str(), hex.c_str(), &status, message.data(),
                                           static_cast<int>(message.size()));
    ASSERT_EQ(built, 0) << message.data() << "\n" << generation.c_text;

    // The crystal the templates assume.
    brivale::s51::Config config;
    config.hex_path = hex;
    config.xtal_hz = 11059200.0;
    brivale::s51::Simulator sim(config);
    ASSERT_TRUE(sim.ok()) << sim.error();
    sim.break_on_xram_write(0xFFFF);
    std::vector<unsigned long long> marks;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(sim.run_for(0.1), brivale::s51::Stop::Breakpoint) << "interrupt " << i;
        marks.push_back(sim.ticks());
    }
    for (std::size_t i = 1; i < marks.size(); ++i) {
        const long long cycles = static_cast<long long>(marks[i] - marks[i - 1]) / 12;
        // The routine reloads the timer some cycles after the overflow; they add to the period,
        // the same on every pass.
        EXPECT_GE(cycles, c.cycles) << "pass " << i;
        EXPECT_LE(cycles, c.cycles + 40) << "pass " << i;
    }
}

// 1000 us are 922 cycles, not a multiple of 256: the reload's low byte borrows from the high byte.
TEST_F(BlockProgram, TimerZeroInterruptComesAtThePeriodAskedFor) { run_timer_program({"定时器0", 1000, 922}); }

TEST_F(BlockProgram, TimerOneInterruptComesAtThePeriodAskedFor) { run_timer_program({"定时器1", 10000, 9216}); }

TEST_F(BlockProgram, LongTimerPeriodComesOutRight) { run_timer_program({"定时器0", 50000, 46080}); }

}  // namespace
}  // namespace bgui
