# The shape of the tree: no #include points up a layer and no two units include each other
# (scripts/check_layers.py holds the layers and the few findings left, with their reasons).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/check_layers.py
                             ${CMAKE_SOURCE_DIR})
set_tests_properties(layers PROPERTIES TIMEOUT 60)
