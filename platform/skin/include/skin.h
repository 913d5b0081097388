#ifndef BRIVALE_SKIN_H
#define BRIVALE_SKIN_H

#ifdef __cplusplus
extern "C" {
#endif

/* The largest skin file taken, in bytes: many times the largest shipped skin. */
enum { SKIN_FILE_LIMIT = 256 * 1024 };
/* The largest file a skin may name in url() (a picture), in bytes, and all of them together. */
enum { SKIN_PICTURE_LIMIT = 4 * 1024 * 1024, SKIN_PICTURES_TOTAL_LIMIT = 32 * 1024 * 1024 };

/* Draws every window of the process in the skin held by skin_file (a style sheet, looked up
   relative to the current directory; the name is GBK bytes). An empty or null name removes the
   skin. A file that cannot be read leaves the current skin as it is. A file larger than
   SKIN_FILE_LIMIT, holding a length no screen can show or a box length or minimum size no
   control can use, holding a backslash (an escape, which Qt reads before anything else), or
   naming in url() a file that is there but no regular file of at most SKIN_PICTURE_LIMIT bytes,
   or files of more than SKIN_PICTURES_TOTAL_LIMIT bytes together, is refused: the windows are
   drawn without a skin and a message box says so. The pictures are read here, once, and Qt draws
   those bytes (from memory, under a resource folder of the skin's own): the files are not opened
   again, whatever their names come to lead to. The four numbers and the text are accepted for the
   callers' sake and change nothing. Without a running QApplication nothing happens. */
void SkinApply(const char *skin_file, int load_at_once, const char *password, int draw_frames,
               int reserved1, int reserved2);

/* Draws the windows of the process without a skin from now on. */
void SkinRemove(void);

#ifdef __cplusplus
}
#endif

#endif
