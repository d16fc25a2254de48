// Placeholder until the report forms land.
namespace rpt { void reportsPlaceholder() {} }
