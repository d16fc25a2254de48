// Placeholder until the command-line tool lands.
namespace rpt { void cliPlaceholder() {} }
