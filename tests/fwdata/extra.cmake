# The framework's data side: connections, broker, launcher contact and server list.
rpt_add_layer_tests(fwdata framework_data)
