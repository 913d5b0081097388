// The serial terminal through its menu item and toolbar button, talking to a board played by the
// test on the other side of pseudo-terminal pairs.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QRect>

#include "brivale_uir.h"
#include "program_fixture.h"
#include "runtime.h"
#include "runtime_serial.h"
#include "runtime_testing.h"
#include "shell/menus.h"
#include "shell/panels.h"

namespace {

// Serves the event loop until the condition holds, or for 20 s: ample on a loaded machine, and a
// passing test never waits that long.
bool waitUntil(const std::function<bool()> &condition) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Serves the event loop for a short while, for what should not happen to have its chance.
void settle() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One end of a pseudo-terminal pair, standing in for a board on COM n.
struct Board {
  int fd = -1;
  int com = 0;
  std::string device;
  Board(int com_number, bool attached = true) : com(com_number) {
    int secondary = -1;
    char name[256] = "";
    if (::openpty(&fd, &secondary, name, nullptr, nullptr) != 0) return;
    ::close(secondary);
    device = name;
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    ::setenv(("BRIVALE_COM" + std::to_string(com)).c_str(), attached ? name : "/dev/no-such-serial-port", 1);
  }
  ~Board() {
    ::unsetenv(("BRIVALE_COM" + std::to_string(com)).c_str());
    if (fd >= 0) ::close(fd);
  }
  void send(const std::string &bytes) const { EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  // Sends the bytes as one arrival of their own: returns once what the program shows changes, or
  // once nothing has waited to be read for a while (a piece that shows nothing yet), so what comes
  // next is read apart from them.
  bool sendAlone(const std::string &bytes, const std::function<std::string()> &shown) const {
    int port_side = ::open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);  // looks, never reads
    if (port_side < 0) return false;
    const std::string before = shown();
    send(bytes);
    QElapsedTimer quiet;
    quiet.start();
    bool read = waitUntil([&] {
      int unread = -1;
      if (::ioctl(port_side, FIONREAD, &unread) != 0 || unread != 0 || GetInQLen(com) != 0) quiet.restart();
      return shown() != before || quiet.elapsed() > 100;
    });
    ::close(port_side);
    return read;
  }
  // Everything that arrives within a short while.
  std::string received() const {
    std::string got;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      char buffer[512];
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
};

class TerminalTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_GE(board1.fd, 0);
    ASSERT_TRUE(startProgram());
    coma = panel_handle(PANEL_COMA);
    ASSERT_GT(coma, 0);
  }
  void TearDown() override {
    for (int port = 1; port <= 12; ++port) CloseCom(port);
    ProgramTest::TearDown();
  }
  void show() {
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_COMASSISTANT));
    ASSERT_EQ(rt_test::topPopup(), coma);
  }
  int led() const {
    int on = -1;
    GetCtrlVal(coma, LED_COM_STATUE, &on);
    return on;
  }
  std::string received() const {
    std::vector<char> text(16384, '\0');
    GetCtrlValStr(coma, TEXTBOX_COM_REC, text.data(), static_cast<int>(text.size()));
    return text.data();
  }
  int attribute(int control, int which) const {
    int value = 0;
    GetCtrlAttribute(coma, control, which, &value);
    return value;
  }
  QRect area(int control) const {
    return QRect(attribute(control, ATTR_LEFT), attribute(control, ATTR_TOP), attribute(control, ATTR_WIDTH),
                 attribute(control, ATTR_HEIGHT));
  }
  // The terminal as drawn, for the record, with the newest lines at the bottom of the receive box
  // and the whole text of the mode check box inside the panel.
  void recordPicture() const {
    std::filesystem::create_directories(SCREENSHOT_DIR);
    std::string png = std::string(SCREENSHOT_DIR) + "/terminal.png";
    ASSERT_TRUE(rt_test::grabPanel(coma, png));
    QImage image(QString::fromStdString(png));
    auto dark = [&](const QRect &where) {
      int count = 0;
      for (int y = where.top(); y <= where.bottom(); ++y)
        for (int x = where.left(); x <= where.right(); ++x) count += image.pixelColor(x, y).lightness() < 100;
      return count;
    };
    QRect box = area(TEXTBOX_COM_REC);
    EXPECT_GT(dark(QRect(box.left() + 4, box.bottom() - 40, box.width() - 30, 36)), 50) << "no text at the bottom of " << png;
    QRect check = area(CHECKBOX);
    int textEnd = check.left() + 20 + rt_test::textWidthIn(coma, CHECKBOX, "On正常/Off 16进制");
    ASSERT_LE(textEnd, image.width());
    EXPECT_GT(dark(QRect(textEnd - 10, check.top(), 10, check.height())), 5) << "the check box text ends blank in " << png;
  }
  bool receivedBecomes(const std::string &text) const {
    return waitUntil([&] { return received() == text; });
  }
  Board board1{1};
  int coma = 0;
};

TEST_F(TerminalTest, OpenSendReceiveAndClose) {
  show();
  EXPECT_EQ(led(), 0);
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  ASSERT_EQ(led(), 1);
  EXPECT_TRUE(rt_test::popups().empty());

  ASSERT_TRUE(rt_test::typeText(coma, TEXTBOX_COM_SEND, "P1=0x55;"));
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_SEND_DATA));
  EXPECT_EQ(board1.received(), "P1=0x55;");

  board1.send("温度=25\n");
  ASSERT_TRUE(receivedBecomes("温度=25\n")) << received();
  board1.send("ok");
  ASSERT_TRUE(receivedBecomes("温度=25\nok")) << "arrivals accumulate: " << received();

  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  EXPECT_EQ(led(), 0);
  board1.send("late");
  settle();  // time for a closed port's arrival to show up wrongly
  EXPECT_EQ(received(), "温度=25\nok") << "a closed port still reported arrivals";

  ASSERT_TRUE(rt_test::click(coma, BTN_CLR_REC_BUFFER));
  EXPECT_EQ(received(), "");
}

TEST_F(TerminalTest, TheReceiveBoxFollowsArrivalsUnlessTheUserScrolledUp) {
  show();
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  auto line = [](int i) { return "第" + std::to_string(i) + "行 温度正常"; };
  auto arrive = [&](int from, int to) {
    for (int i = from; i <= to; ++i) {
      board1.send(line(i) + "\n");
      ASSERT_TRUE(waitUntil([&] { return received().ends_with(line(i) + "\n"); })) << "arrival " << i;
    }
  };
  auto inView = [&] { return rt_test::textBoxLinesInView(coma, TEXTBOX_COM_REC); };
  auto shows = [](const std::vector<std::string> &lines, const std::string &text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  };

  arrive(1, 200);
  std::vector<std::string> view = inView();
  EXPECT_TRUE(shows(view, line(200))) << "the newest line is out of view";
  EXPECT_FALSE(shows(view, line(1)));
  recordPicture();

  ASSERT_TRUE(rt_test::scrollTextBox(coma, TEXTBOX_COM_REC, 5));
  std::vector<std::string> reading = inView();
  ASSERT_FALSE(shows(reading, line(200)));
  arrive(201, 220);
  EXPECT_EQ(inView(), reading) << "arrivals pulled a reader who had scrolled up";
}

TEST_F(TerminalTest, TheToolbarButtonShowsItAndQuitClosesEmptiesAndHides) {
  ASSERT_TRUE(rt_test::pressToolbarButton(program_toolbar, 8));
  ASSERT_EQ(rt_test::topPopup(), coma);
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  ASSERT_EQ(led(), 1);
  board1.send("abc");
  ASSERT_TRUE(receivedBecomes("abc"));

  ASSERT_TRUE(rt_test::click(coma, BTN_QUIT_COM_ASSISTAN));
  EXPECT_EQ(rt_test::topPopup(), 0);
  EXPECT_EQ(received(), "");
  EXPECT_EQ(led(), 1) << "the LED keeps its state until the next show";
  board1.send("gone");
  settle();
  EXPECT_EQ(received(), "") << "quit left the port open";

  // Shown again it starts closed, and the port opens again.
  show();
  EXPECT_EQ(led(), 0);
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  EXPECT_EQ(led(), 1);
  EXPECT_TRUE(rt_test::popups().empty());
}

TEST_F(TerminalTest, FailuresAreToldAndChangeNothing) {
  Board missing(3, false);
  show();
  // Sending before opening.
  ASSERT_TRUE(rt_test::typeText(coma, TEXTBOX_COM_SEND, "x"));
  rt_test::answerMessageBox(IDOK);
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_SEND_DATA));
  ASSERT_EQ(rt_test::popups().size(), 1u);
  EXPECT_EQ(rt_test::popups()[0].text, "您好,请先打开串口然后再发送数据,谢谢!");
  EXPECT_EQ(rt_test::popups()[0].title, "brivale-串口未打开提示!");
  EXPECT_EQ(rt_test::popups()[0].style, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(board1.received(), "");

  // A port that cannot be opened. While the user reads why, the button offers to open as before
  // the click, on screen.
  ASSERT_TRUE(rt_test::pickRingItem(coma, RING_SELECT_COM, "COM3"));
  rt_test::processEvents();
  const QImage offering = rt_test::shownOnScreen(coma, BTN_COM_STATUE);
  ASSERT_FALSE(offering.isNull());
  QImage while_told;
  rt_test::whileNextPopupIsUp([&] {
    rt_test::processEvents();
    while_told = rt_test::shownOnScreen(coma, BTN_COM_STATUE);
  });
  rt_test::answerMessageBox(IDOK);
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  EXPECT_TRUE(while_told == offering) << "the button read otherwise while the failure was told";
  ASSERT_EQ(rt_test::popups().size(), 2u);
  EXPECT_EQ(rt_test::popups()[1].text, "您好,串口打开失败,请检查串口是否存在或是否占用,谢谢!!!!");
  EXPECT_EQ(rt_test::popups()[1].title, "brivale-串口打开失败提示!");
  EXPECT_EQ(rt_test::popups()[1].style, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(led(), 0);
  int toggle = -1;
  GetCtrlVal(coma, BTN_COM_STATUE, &toggle);
  EXPECT_EQ(toggle, 0) << "the open button should still offer to open";
}

TEST_F(TerminalTest, ANulEndsTheTextOfItsArrivalAndAnEmptySendWritesNothing) {
  show();
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  board1.send(std::string("ab\0cd", 5));
  ASSERT_TRUE(waitUntil([] { return GetInQLen(1) == 0; }));
  ASSERT_TRUE(receivedBecomes("ab"));
  settle();
  EXPECT_EQ(received(), "ab");

  ASSERT_TRUE(rt_test::click(coma, BTN_COM_SEND_DATA));
  EXPECT_EQ(board1.received(), "");
  EXPECT_TRUE(rt_test::popups().empty());
}

// A board at 9600 baud hands its output over a few bytes at a time; a character whose two bytes
// come in two reads shows as itself, and so does every character of a stream cut into pieces.
TEST_F(TerminalTest, ACharacterSplitBetweenTwoReadsShowsWhole) {
  show();
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  auto pieces = [](const std::string &text, std::size_t size) {
    std::vector<std::string> cut;
    for (std::size_t at = 0; at < text.size(); at += size) cut.push_back(text.substr(at, size));
    return cut;
  };
  struct Case {
    const char *what;
    std::vector<std::string> arrivals;
    std::string shown;
  };
  const std::string mixed = "hello你好，单片机！";
  // What the box shows, which is what the user reads.
  auto shown = [&] {
    std::string text;
    for (const std::string &line : rt_test::textBoxLinesInView(coma, TEXTBOX_COM_REC)) text += (text.empty() ? "" : "\n") + line;
    return text;
  };
  const Case cases[] = {
      {"lead byte first", {"\xD6", "\xD0\xCE\xC4\r\n"}, "中文\n"},  // the box keeps one line break
      {"3-byte pieces", pieces(mixed, 3), mixed},
      {"a trail byte in the lead range ends a read", {"中", "文"}, "中文"},
  };
  for (const Case &c : cases) {
    ASSERT_TRUE(rt_test::click(coma, BTN_CLR_REC_BUFFER));
    for (const std::string &arrival : c.arrivals) ASSERT_TRUE(board1.sendAlone(arrival, shown)) << c.what;
    EXPECT_EQ(shown(), c.shown) << c.what;
  }
  // A lead byte held at closing is not joined to what a new opening reads.
  ASSERT_TRUE(rt_test::click(coma, BTN_CLR_REC_BUFFER));
  ASSERT_TRUE(board1.sendAlone("\xD6", shown));
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  ASSERT_TRUE(board1.sendAlone("\xD0\xCE", shown));
  EXPECT_EQ(shown(), "形") << "the held byte outlived its port";
}

TEST_F(TerminalTest, ASendTextIsCutAt999BytesBetweenCharacters) {
  show();
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  struct Case {
    const char *what;
    std::string text, sent;
  };
  std::string wide;
  for (int i = 0; i < 600; ++i) wide += "汉";  // 1200 bytes
  const Case cases[] = {
      {"single bytes", std::string(1200, 'a'), std::string(999, 'a')},
      {"double bytes", wide, wide.substr(0, 998)},
      {"exactly 999", std::string(999, 'b'), std::string(999, 'b')},
  };
  for (const Case &c : cases) {
    ResetTextBox(coma, TEXTBOX_COM_SEND, c.text.c_str());
    ASSERT_TRUE(rt_test::click(coma, BTN_COM_SEND_DATA));
    EXPECT_EQ(board1.received(), c.sent) << c.what;
  }
}

TEST_F(TerminalTest, ClosingAfterChangingThePortClosesTheNewlySelectedOne) {
  Board board2(2);
  show();
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  ASSERT_TRUE(rt_test::pickRingItem(coma, RING_SELECT_COM, "COM2"));
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  EXPECT_EQ(led(), 0);
  board1.send("still open");
  EXPECT_TRUE(receivedBecomes("still open")) << "COM1 should have stayed open";
}

TEST_F(TerminalTest, TheBaudRateAndPortRingsStartOn9600AndCom1) {
  int baud = 0, port = 0, hex = -1;
  GetCtrlVal(coma, RING_BAUD_RATE, &baud);
  GetCtrlVal(coma, RING_SELECT_COM, &port);
  GetCtrlVal(coma, CHECKBOX, &hex);
  EXPECT_EQ(baud, 9600);
  EXPECT_EQ(port, 1);
  EXPECT_EQ(hex, 1);
  int items = 0;
  GetNumListItems(coma, RING_BAUD_RATE, &items);
  EXPECT_EQ(items, 16);
  GetNumListItems(coma, RING_SELECT_COM, &items);
  EXPECT_EQ(items, 12);
}

// The adapter is pulled out while the port is open, played by closing the board's side of the pair:
// what arrived before still shows, the port is closed, the terminal shows it closed and says why.
TEST_F(TerminalTest, APortWhoseDeviceGoesAwayIsClosedAndTheUserIsTold) {
  show();
  ASSERT_TRUE(rt_test::click(coma, BTN_COM_STATUE));
  ASSERT_EQ(led(), 1);
  board1.send("再见");
  ASSERT_TRUE(receivedBecomes("再见")) << received();
  rt_test::answerMessageBox(IDOK);
  ::close(board1.fd);
  board1.fd = -1;
  ASSERT_TRUE(waitUntil([&] { return led() == 0; })) << "the port is still shown open";
  settle();
  int toggle = -1;
  GetCtrlVal(coma, BTN_COM_STATUE, &toggle);
  EXPECT_EQ(toggle, 0) << "the open button still shows the port open";
  EXPECT_EQ(GetInQLen(board1.com), COM_ERR_NOT_OPEN) << "the port was left open";
  ASSERT_EQ(rt_test::popups().size(), 1u) << "told once";
  EXPECT_EQ(rt_test::popups()[0].api, "MessageBoxA");
  EXPECT_EQ(rt_test::popups()[0].title, "brivale-串口断开提示!");
  EXPECT_NE(rt_test::popups()[0].text.find("已断开"), std::string::npos) << rt_test::popups()[0].text;
  EXPECT_EQ(received(), "再见");
  EXPECT_EQ(rt_test::pendingAnswers(), 0);
}

}  // namespace
