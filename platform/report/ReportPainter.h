// The one paint routine of the report pack: draws the pages of a Document to any paged device
// (the preview's printer, a real printer, a PDF file), so that all three show the same thing.
#pragma once

#include "platform/report/CompositeReport.h"
#include "platform/report/ReportDocument.h"

#include <QString>

class QPainter;
class QPrinter;
class QPagedPaintDevice;

namespace report {

// Draws one page; the painter's device coordinates are dots with dotsPerMm dots per millimetre
// from the paper's top-left corner.
void paintPage(QPainter& painter, const Page& page, double dotsPerMm);

// Draws every page onto a device that is already set up (A4, full page); false when the device
// cannot be painted on.
bool paintDocument(const Document& doc, QPagedPaintDevice* device);

// Applies the composite report's settings to a printer: A4 portrait, full page, copies, duplex.
void setUpPrinter(QPrinter& printer, const PrintSettings& settings);

// Writes the document as a PDF file (A4, fonts embedded) through a safefile::DurableFile, so a
// failed or short write leaves an existing file as it was. On failure *error gets "Unable to
// write to <path>" and *cause why (disk full, no permission, …).
bool writePdf(const Document& doc, const QString& path, QString* error = nullptr,
              const QString& title = QString(), QString* cause = nullptr);

}  // namespace report
