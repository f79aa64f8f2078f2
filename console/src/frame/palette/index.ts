export { usePaletteActions, type PaletteAction } from './actions';
