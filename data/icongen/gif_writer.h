#ifndef BRIVALE_ICONGEN_GIF_WRITER_H
#define BRIVALE_ICONGEN_GIF_WRITER_H

#include <QByteArray>
#include <QImage>
#include <QList>

// Joins equally sized frames into a looping GIF89a with one shared palette of at most 256
// colours (the most frequent ones; the rest go to their nearest neighbour).
QByteArray write_looping_gif(const QList<QImage> &frames, int delay_centiseconds);

#endif
