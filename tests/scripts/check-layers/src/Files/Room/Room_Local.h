// Internals of the room module.
#pragma once
