// Placeholder until the main window lands.
namespace rpt { void guiPlaceholder() {} }
