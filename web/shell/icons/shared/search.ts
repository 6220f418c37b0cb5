import { createIcon } from '../createIcon';
import node from 'lucide-node:search';

/** The "search" icon, in a module of its own so that only the tools that draw it load it. */
export const Search = createIcon('search', node);
