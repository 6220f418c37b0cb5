import { createIcon } from '../createIcon';
import node from 'lucide-node:hash';

/** The "hash" icon, in a module of its own so that only the tools that draw it load it. */
export const Hash = createIcon('hash', node);
