# The layers of the tree: every library and program with its folder and what it may include,
# lowest first. This table is the one statement of the rule: CMake gives each target an include
# path holding only these folders and links the same libraries; scripts/check_layers.py (the
# CTest test `layers`) reads it too.
#
#   rpt_layer(NAME FOLDER [PUBLIC lib…] [PRIVATE lib…] [HEADER file…] [ANY])
#
# A unit sees its own folder (without the folders of the units under it), its uses, and what
# those show PUBLIC in turn. PUBLIC: libraries its headers include, so its users see them too;
# PRIVATE: libraries only its sources include. HEADER: one header of a unit it does not link,
# seen by itself alone. ANY (tests, benchmarks): whatever its targets link.
# Includes are written from the root ("framework/data/QelCore.h").

# Stand-ins for the Windows platform: operating system, text formats, the GUI library's missing
# pieces, the report pack; the data sets and the application server on Qt Sql.
rpt_layer(platform_os             platform/os)
rpt_layer(platform_text           platform/text          PUBLIC platform_os)
rpt_layer(platform_vcl            platform/vcl           PUBLIC platform_text)
rpt_layer(platform_report         platform/report        PRIVATE platform_vcl)
rpt_layer(platform_data           platform/data          PRIVATE platform_os)
# The framework's headless data side: connections, broker, server list, cores, users.
rpt_layer(framework_data          framework/data         PUBLIC platform_data platform_os
                                                         PRIVATE platform_text)
# The visual framework; it starts the data side's server-list step with the first window.
rpt_layer(framework               framework              PUBLIC framework_data platform_vcl)
# The data side's widget parts over the visual framework: the dialogs, the data-aware controls.
rpt_layer(framework_data_gui      framework/data/gui      PRIVATE framework)
rpt_layer(framework_data_controls framework/data/controls PUBLIC framework)
# The application: its headless core, the report forms over it, its window and its commands.
rpt_layer(app_core                app/core               PRIVATE platform_text)
rpt_layer(reports                 reports                PUBLIC app_core platform_report
                                                         PRIVATE platform_text)
rpt_layer(app                     app/gui                PUBLIC app_core framework PRIVATE reports)
rpt_layer(app_cli                 app/cli                PUBLIC app_core PRIVATE platform_text)
rpt_layer(app_cli_pdf             app/cli_pdf            PUBLIC app_cli
                                                         PRIVATE reports platform_text)
rpt_layer(rpt1106                 app/rpt1106            PRIVATE app platform_report)
# rpt1106-cli is the one front program for the file and the register commands: it takes only
# the register commands' names and help texts (constants, nothing linked) so that it answers
# --help and hands the command over without loading the database libraries.
rpt_layer(rpt1106-cli             app/rpt1106-cli        PRIVATE app_cli platform_os
                                  HEADER register/cli/RegisterCommandTable.h)
rpt_layer(rpt1106-cli-pdf         app/rpt1106-cli-pdf    PRIVATE app_cli_pdf platform_os)
# The agency's register, its commands and its clerks' window. register_find and
# register_find_cli (register/CMakeLists.txt) are files of register and register_cli on Qt Core
# alone, for the find module: under their unit's rules, linking less.
rpt_layer(register                register               PUBLIC app_core framework_data
                                                         PRIVATE platform_text)
rpt_layer(register_cli            register/cli           PUBLIC register app_cli
                                                         PRIVATE platform_text)
rpt_layer(register_gui            register/gui           PUBLIC register framework_data_controls
                                                                platform_report
                                                         PRIVATE reports framework_data_gui)
rpt_layer(rpt1106-cli-register    register/rpt1106-cli-register PRIVATE register_cli)
rpt_layer(rpt1106-register        register/rpt1106-register     PRIVATE register_gui
                                                                framework_data_gui)
rpt_layer(tests                   tests                  ANY)
rpt_layer(bench                   bench                  ANY)
