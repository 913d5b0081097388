// The web browser control: an embedded browser in a control of kind "web_browser"
// (CTRL_WEB_BROWSER). Link brivale_runtime_web to use it; other programs carry no browser engine.
#pragma once

using CAObjHandle = int;

// The browser object of a web browser control, made when first asked for; the same control gives
// the same handle. 0, or a negative code (no such panel or control, not a browser).
int GetObjHandleFromActiveXCtrl(int panel, int control, CAObjHandle *handle);

// Starts loading a page: an http or https address, a file URL, or a file path (GBK; "\" or "/",
// relative to the current directory). Failures are silent: a negative result and the browser
// keeps what it shows, no message. Returns 0 when loading began.
int WebBrowser_Navigate(CAObjHandle handle, const char *url);
