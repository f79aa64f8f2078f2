// Media apps, ad spaces and ad units share one focus strip: they are steps of the same inventory set-up.
export { adUnitsFocus as adSpacesFocus } from '../adUnits/focus';
