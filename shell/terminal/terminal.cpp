// The serial terminal: pick a port and a speed, open it, send the text typed, and see what
// arrives. The LED is the one record of whether the port is open.
#include <cstring>
#include <string>
#include <string_view>

#include "brivale_uir.h"
#include "column_text.h"
#include "runtime.h"
#include "runtime_serial.h"
#include "shell/panels.h"
#include "shell/terminal/terminal.h"

namespace {

// At most 999 bytes are sent; the cut never splits a character.
constexpr int send_buffer_size = 1000;
constexpr int queue_size = 512;

// The port the last successful open opened; sends go there.
int opened_port = 0;

// A board's output arrives in pieces that may split a double-byte character: a lead byte that
// ends a read is shown with the byte that completes it, from the next read.
std::string held_lead;

bool is_lead(char c) { return static_cast<unsigned char>(c) >= 0x81 && static_cast<unsigned char>(c) <= 0xFE; }

// Length of the part of an arrival that ends between characters.
std::size_t whole_characters(std::string_view text)
{
    if (text.empty() || !is_lead(text.back())) return text.size();
    // The last byte starts a character when the text before it ends between characters.
    std::size_t before = text.size() - 1;
    return column::cut_gbk(text, before).size() == before ? before : text.size();
}

int terminal() { return panel_handle(PANEL_COMA); }

int control_int(int control)
{
    int value = 0;
    GetCtrlVal(terminal(), control, &value);
    return value;
}

// The open toggle shows what a click does next, so it follows the LED.
void show_port_state(int open)
{
    SetCtrlVal(terminal(), LED_COM_STATUE, open);
    SetCtrlVal(terminal(), BTN_COM_STATUE, open);
}

void open_selected_port()
{
    // The click flipped the toggle; it offers to open until a port is open, also while the user
    // reads why none could be.
    show_port_state(0);
    int port = control_int(RING_SELECT_COM);
    if (OpenComConfig(port, "", control_int(RING_BAUD_RATE), 0, 8, 1, queue_size, queue_size) < 0) {
        MessageBoxA(nullptr, "您好,串口打开失败,请检查串口是否存在或是否占用,谢谢!!!!", "brivale-串口打开失败提示!",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    FlushInQ(port);
    FlushOutQ(port);
    held_lead.clear();
    InstallComCallback(port, COM_EVENT_NOTIFY_COUNT, 1, 0, zelkor_com_assistant_receive_sn_event, nullptr);
    opened_port = port;
    show_port_state(1);
}

// The device went away under the open port (a USB adapter pulled out): the port is closed, so
// the terminal does not show it open, and the user is told.
void port_went_away(int port)
{
    CloseCom(port);
    show_port_state(0);
    MessageBoxA(nullptr, "您好,串口设备已断开(可能已被拔出),串口已关闭,请检查连接后重新打开,谢谢!",
                "brivale-串口断开提示!", MB_OK | MB_ICONWARNING);
}

}  // namespace

void zelkor_com_assistant_receive_sn_event(int port, int eventMask, void *callbackData)
{
    char received[queue_size];
    int waiting = GetInQLen(port);
    if (waiting == COM_ERR_DEVICE_GONE) port_went_away(port);
    if (waiting <= 0) return;
    int count = ComRd(port, received, waiting < queue_size ? waiting : queue_size);
    if (count <= 0) return;
    std::string text = held_lead + std::string(received, static_cast<std::size_t>(count));
    held_lead.clear();
    // A text box adds what it is given; a NUL ends the text, so only a lead byte that ends the
    // whole arrival can be the first half of a character still on its way.
    std::size_t shown = std::strlen(text.c_str());
    if (shown == text.size()) {
        shown = whole_characters(text);
        held_lead = text.substr(shown);
    }
    text.resize(shown);
    SetCtrlVal(terminal(), TEXTBOX_COM_REC, text.c_str());
    // What arrived before the device went is shown first.
    if (GetInQLen(port) == COM_ERR_DEVICE_GONE) port_went_away(port);
}

void zelkor_show_com_assistant_callback(int menuBar, int menuItem, void *callbackData, int panel)
{
    InstallPopup(terminal());
    show_port_state(0);
}

int zelkor_com_assistant_open_com_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                           int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    if (control_int(LED_COM_STATUE) == 0) {
        open_selected_port();
    } else {
        show_port_state(0);
        CloseCom(control_int(RING_SELECT_COM));
    }
    return 0;
}

int zelkor_com_assistant_send_data_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                            int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    if (control_int(LED_COM_STATUE) == 0) {
        MessageBoxA(nullptr, "您好,请先打开串口然后再发送数据,谢谢!", "brivale-串口未打开提示!", MB_OK | MB_ICONWARNING);
        return 0;
    }
    char text[send_buffer_size] = "";
    GetCtrlVal(terminal(), TEXTBOX_COM_SEND, text);
    int length = static_cast<int>(std::strlen(text));
    if (length > 0) ComWrt(opened_port, text, length);
    return 0;
}

int zelkor_quit_com_assistant_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                       int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    CloseCom(control_int(RING_SELECT_COM));
    ResetTextBox(terminal(), TEXTBOX_COM_REC, "");
    HidePanel(terminal());
    return 0;
}

int zelkor_clear_receive_buffer_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                         int eventData2)
{
    if (event == EVENT_COMMIT) ResetTextBox(terminal(), TEXTBOX_COM_REC, "");
    return 0;
}

RT_CALLBACK(zelkor_show_com_assistant_callback);
RT_CALLBACK(zelkor_com_assistant_open_com_callback);
RT_CALLBACK(zelkor_com_assistant_send_data_callback);
RT_CALLBACK(zelkor_quit_com_assistant_callback);
RT_CALLBACK(zelkor_clear_receive_buffer_callback);
