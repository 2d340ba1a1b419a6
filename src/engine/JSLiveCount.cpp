/*
 * Defines the process-wide counters that other engine classes raise and lower, and copies them
 * into a plain struct on request.
 */
#include "engine/JSLiveCount.h"

namespace JSEngine {
namespace live {
JSLiveCounter mains, buds, pans, stoneLists, stoneInfos, stringInfos, diedInfos, spaceSubs, safetyLists, chasuUndo;
}

JSLiveCounts GetLiveCounts() {
  // Each load is separate, so concurrent changes can fall between two of them.
  JSLiveCounts c;
  c.mains = live::mains.Get();
  c.buds = live::buds.Get();
  c.pans = live::pans.Get();
  c.stoneLists = live::stoneLists.Get();
  c.stoneInfos = live::stoneInfos.Get();
  c.stringInfos = live::stringInfos.Get();
  c.diedInfos = live::diedInfos.Get();
  c.spaceSubs = live::spaceSubs.Get();
  c.safetyLists = live::safetyLists.Get();
  c.chasuUndo = live::chasuUndo.Get();
  return c;
}

}  // namespace JSEngine
