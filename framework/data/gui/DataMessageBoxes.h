// Routes the headless data side's boxes (DataMessages.h) to the message service: errors as
// ErrorMsg (with its beep), information as InfoMsg, confirmations as ConfirmMsg.
#pragma once

void InstallDataMessageBoxes();
