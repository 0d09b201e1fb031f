// The database window's Stats tab: the statistics picture and its two range settings.
#include "KvdMain.h"

#include "KvdStatsDraw.h"
#include "StdTools.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QVBoxLayout>

// Builds the Stats tab and paints its picture. DrawStats collects the database's figures and the
// two range settings, has KvdStatsDraw work out a picture for the current size, and hands the
// finished image to imgStats. That label is created in buildStatsTab, which must therefore run
// first. A range changed by the user is stored in cfg and drawn at once.
void TfrmKvdMain::buildStatsTab()
{
    auto* l = new QVBoxLayout(tsDBStats);
    l->setContentsMargins(0, 0, 0, 0);
    imgStats = new QLabel(tsDBStats);
    imgStats->setObjectName(QStringLiteral("imgStats"));
    // Keeps the picture's size out of the layout, so a large pixmap cannot stop the window from
    // shrinking.
    imgStats->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    l->addWidget(imgStats);
    for (QSpinBox* se : {seCfgMemScaleDB, seCfgMemScaleSchema}) {
        se->setToolTip(QStringLiteral("Measurement range High-point"));
        connect(se, &QSpinBox::valueChanged, this, [this, se] { seCfgMemScaleDBChange(se); });
    }
}

void TfrmKvdMain::DrawStats()
{
    ++fStatsDrawn;
    // 1
    // the tab's page area: a page not shown yet still has its first, small size
    QSize size = tsDBStats->parentWidget() ? tsDBStats->parentWidget()->contentsRect().size() : imgStats->size();
    if (size.isEmpty()) size = tsDBStats->size();
    if (size.isEmpty()) return;
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        DrawGradient(&p, QRect(1, 1, size.width() - 2, size.height() - 2), 0x484040, 0x000000, 1);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    }
    // 2-5
    TStatsInput in;
    // Without an open database Sys and Query keep their defaults, and the picture is still drawn.
    in.Connected = sql && sql->IsOpen();
    if (in.Connected) {
        in.Sys = sql->StatsSystem();
        in.Query = sql->StatsQuery();
    }
    in.CacheSize = fCacheSize;
    in.PageSize = fPageSize;
    in.MemScaleDB = seCfgMemScaleDB->value();
    in.MemScaleSchema = seCfgMemScaleSchema->value();
    fStatsPicture = KvdStatsDraw::DrawStats(in, size.width(), size.height());
    KvdStatsDraw::PaintStats(fStatsPicture, img);
    fStatsImage = img;
    imgStats->setPixmap(QPixmap::fromImage(img));
}

void TfrmKvdMain::seCfgMemScaleDBChange(QObject* Sender)
{
    auto* se = qobject_cast<QSpinBox*>(Sender);
    // only the user's own change while a file is open
    if (!se || !se->hasFocus() || sqlFile.isEmpty() || !sql->IsOpen()) return;
    // The key contains the box's object name, so renaming the box would lose the stored value.
    SetListFloat(cfg, QStringLiteral("dbs_") + se->objectName(), se->value());
    DrawStats();
}
