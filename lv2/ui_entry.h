// Each bundle's editor library defines this (marvex_lv2_bundle() writes it):
// the plug-in's stand-in effect with its editor (ui_proxy.h), or null.
#pragma once

#include "vst_abi.h"

class BankedEffect;

BankedEffect* createUiProxy(audioMasterCallback hostCallback);
