// Routes the headless data side's boxes (DataMessageRoute.h) to the message service: errors as
// ErrorMsg (with its beep), information as InfoMsg, confirmations as ConfirmMsg; its busy
// steps to the hourglass cursor.
#pragma once

void InstallDataMessageBoxes();
