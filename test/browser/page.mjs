// The unbundled page: argonite/wasm through the import map of index.html.
import * as wasm from 'argonite/wasm';
import { main } from './cases.mjs';

main(wasm);
