import { createIcon } from '../createIcon';
import node from 'lucide-node:copy';

/** The "copy" icon, in a module of its own so that only the tools that draw it load it. */
export const Copy = createIcon('copy', node);
